// Reading and writing whole files by their bytes, for tests of code that works on real files.
#pragma once

#include <cstdio>
#include <string>

// The file's bytes; empty when it cannot be opened.
inline std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof(block), f)) > 0;) bytes.append(block, n);
    std::fclose(f);
    return bytes;
}

// Replaces the file with bytes; false when it cannot be written.
inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}
