// A whole file read into memory, for readers that walk it as one text block.
#pragma once

#include <cstdint>
#include <memory>

class WholeFile {
  public:
    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Reads the existing file at path (opened for reading, shared for reading). Returns the
    // first byte, or nullptr when the file is missing, empty, cannot be read in full or no
    // memory is left. Whatever the object held before is freed first. A NUL follows the
    // file's bytes, but readers still stop at Size().
    const char* Read(const char* path);
    void Free();

    const char* Data() const { return data_.get(); }
    uint32_t Size() const { return size_; }

  private:
    // Allocates size + 1 bytes; false when there is no memory.
    bool Allocate(uint32_t size);

    std::unique_ptr<char[]> data_;
    uint32_t size_ = 0;
};
