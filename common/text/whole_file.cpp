/*
 * Manages the buffer that WholeFile::Read fills: Allocate frees the old block first and ends the
 * new one with a NUL.
 */
#include "common/text/whole_file.h"

#include <new>

void WholeFile::Free() {
    data_.reset();
    size_ = 0;
}

bool WholeFile::Allocate(uint32_t size) {
    Free();
    char* block = new (std::nothrow) char[static_cast<size_t>(size) + 1];
    if (block == nullptr) return false;
    block[size] = '\0';
    data_.reset(block);
    size_ = size;
    return true;
}
