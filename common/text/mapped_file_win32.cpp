/*
 * Opens the file for reading, maps it read-only and views it whole. Each handle is stored as soon
 * as it is obtained, so Close after any failed step releases exactly what was acquired, view
 * before mapping before file.
 */
#include <windows.h>

#include <cstring>

#include "common/text/mapped_file.h"

const char* MappedFile::Open(const char* path, const char* suffix) {
    Close();
    if (path == nullptr || path[0] == '\0') return nullptr;

    char full[512];
    size_t n = 0;
    // Copies path, then suffix, into 512 bytes, dropping characters past 511 so the NUL always
    // fits.
    for (const char* p = path; *p != '\0' && n < sizeof(full) - 1; ++p) full[n++] = *p;
    if (suffix != nullptr)
        for (const char* p = suffix; *p != '\0' && n < sizeof(full) - 1; ++p) full[n++] = *p;
    full[n] = '\0';

    HANDLE file = CreateFileA(full, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    file_ = file;

    const DWORD size = GetFileSize(file, nullptr);
    // Empty files return null, as the header promises; INVALID_FILE_SIZE is the failure return of
    // GetFileSize.
    if (size == 0 || size == INVALID_FILE_SIZE) {
        Close();
        return nullptr;
    }
    size_ = size;

    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, size, nullptr);
    if (mapping == nullptr) {
        Close();
        return nullptr;
    }
    mapping_ = mapping;

    // Views size bytes starting at offset_, which stays 0.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, offset_, size);
    if (view == nullptr) {
        Close();
        return nullptr;
    }
    view_ = static_cast<const char*>(view);
    return view_;
}

void MappedFile::Close() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
    if (mapping_ != nullptr) CloseHandle(static_cast<HANDLE>(mapping_));
    if (file_ != nullptr) CloseHandle(static_cast<HANDLE>(file_));
    view_ = nullptr;
    mapping_ = nullptr;
    file_ = nullptr;
    size_ = 0;
}
