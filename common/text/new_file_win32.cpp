/*
 * Creates a file only where none exists. The bytes go to path plus ".new" and are flushed to disk,
 * and only then is that file moved onto path. kExists comes back when path is already there or
 * appears before the move, and kFailed on any other error.
 */
#include <windows.h>

#include <string>

#include "common/text/new_file.h"

NewFileResult WriteNewFile(const char* path, const void* data, size_t size) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return NewFileResult::kExists;

    const std::string temp = std::string(path) + ".new";
    // CREATE_ALWAYS empties a leftover temporary file, and share mode 0 keeps other openers out
    // while it is written.
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return NewFileResult::kFailed;
    DWORD written = 0;
    bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) &&
              written == size && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the file appeared meanwhile.
    if (ok && MoveFileA(temp.c_str(), path)) return NewFileResult::kWritten;
    const DWORD error = GetLastError();
    DeleteFileA(temp.c_str());
    if (ok && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        return NewFileResult::kExists;
    return NewFileResult::kFailed;
}

bool MakeFolder(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return true;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
