/*
 * Reads a whole file into one NUL-ended buffer with a single ReadFile. An empty file, a failed
 * size query or a short read frees the buffer and returns nullptr.
 */
#include <windows.h>

#include "common/text/whole_file.h"

const char* WholeFile::Read(const char* path) {
    Free();
    if (path == nullptr || path[0] == '\0') return nullptr;
    // FILE_SHARE_READ admits other readers but no writer during the read.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;

    const DWORD size = GetFileSize(file, nullptr);
    bool ok = size != 0 && size != INVALID_FILE_SIZE && Allocate(size);
    if (ok) {
        DWORD got = 0;
        ok = ReadFile(file, data_.get(), size, &got, nullptr) && got == size;
    }
    CloseHandle(file);
    if (!ok) {
        Free();
        return nullptr;
    }
    return data_.get();
}
