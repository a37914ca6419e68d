/*
 * Holds a log file's bytes in a string with one position that Open resets to zero. Reads and
 * writes fail or return nothing while the file is not open, and Close only marks it closed,
 * keeping the bytes for the test.
 */
#include "fakes/memory_log_file.h"

#include <cstring>

bool MemoryLogFile::Open(const char* path) {
    lastPath = path;
    if (failOpen) return false;
    ++opens;
    open = true;
    position_ = 0;
    return true;
}

bool MemoryLogFile::Size(uint32_t* size) {
    *size = static_cast<uint32_t>(bytes.size());
    return open;
}

bool MemoryLogFile::Seek(uint32_t offset) {
    position_ = offset;
    return open;
}

uint32_t MemoryLogFile::Read(void* buffer, uint32_t length) {
    if (!open || position_ >= bytes.size()) return 0;
    uint32_t n = static_cast<uint32_t>(bytes.size()) - position_;
    if (n > length) n = length;
    std::memcpy(buffer, bytes.data() + position_, n);
    position_ += n;
    return n;
}

bool MemoryLogFile::Write(const void* data, uint32_t length) {
    if (!open) return false;
    // A write beyond the end fills the gap with zero bytes first.
    if (bytes.size() < position_ + length) bytes.resize(position_ + length, '\0');
    bytes.replace(position_, length, static_cast<const char*>(data), length);
    position_ += length;
    return true;
}

bool MemoryLogFile::SetEnd() {
    if (!open) return false;
    // Cuts the file at the position, or pads it with zero bytes when the position lies beyond the
    // end.
    bytes.resize(position_, '\0');
    return true;
}

void MemoryLogFile::Close() { open = false; }
