// Native stand-in so that portable code which reads files through MappedFile runs in the
// native tests. Windows paths (with backslashes) are opened with forward slashes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/text/mapped_file.h"

const char* MappedFile::Open(const char* path, const char* suffix) {
    Close();
    if (path == nullptr || path[0] == '\0') return nullptr;
    std::string full(path);
    if (suffix != nullptr) full += suffix;
    // The same 511-character limit the Windows version keeps with its 512-byte buffer.
    if (full.size() > 511) full.resize(511);
    for (char& c : full)
        if (c == '\\') c = '/';

    const int fd = open(full.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    // Stored plus one so that descriptor 0 is not taken for the null that means no file; Close
    // subtracts the one again.
    file_ = reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1);

    struct stat st {};
    // Empty files are refused as on Windows, and the size must fit in the 32-bit size_.
    if (fstat(fd, &st) != 0 || st.st_size == 0 || st.st_size > 0xFFFFFFFE) {
        Close();
        return nullptr;
    }
    size_ = static_cast<uint32_t>(st.st_size);
    // Read-only private mapping; offset_ is 0, so the file is mapped from its first byte.
    void* view = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, offset_);
    if (view == MAP_FAILED) {
        Close();
        return nullptr;
    }
    view_ = static_cast<const char*>(view);
    return view_;
}

void MappedFile::Close() {
    // size_ is still set when munmap needs it and is cleared only afterwards.
    if (view_ != nullptr) munmap(const_cast<char*>(view_), size_);
    if (file_ != nullptr) close(static_cast<int>(reinterpret_cast<intptr_t>(file_) - 1));
    view_ = nullptr;
    mapping_ = nullptr;
    file_ = nullptr;
    size_ = 0;
}
