// A read-only view of a whole file.
#pragma once

#include <cstddef>
#include <cstdint>

class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps path (followed by suffix, when given and not empty; cut to 511 characters).
    // Returns the first byte of the file, or nullptr when the path is empty, the file cannot
    // be opened or mapped, or it is empty. Whatever the object held before is closed first.
    // The text is not NUL-terminated: readers stop at Size() bytes.
    const char* Open(const char* path, const char* suffix = nullptr);
    void Close();

    const char* Data() const { return view_; }
    uint32_t Size() const { return size_; }

  private:
    void* file_ = nullptr;     // platform file handle; null when none
    void* mapping_ = nullptr;  // platform mapping handle
    const char* view_ = nullptr;
    uint32_t size_ = 0;
    uint32_t offset_ = 0;  // always 0: the whole file is mapped
};
