/*
 * Implements the store's file access with the Windows ANSI file functions, keeping at most one
 * handle open in file_ between Create and Close. Replace swaps the temporary file in with
 * MoveFileExA, asking for replace and write-through. Stamp reads the size and the last-write
 * FILETIME from the file's attributes. SystemIniFileAccess hands out a single static instance.
 */
#include <windows.h>

#include "gui/data/ini_file.h"

namespace {

class Win32IniFile : public IniFileAccess {
  public:
    ~Win32IniFile() override { Close(); }

    bool Create(const char* path) override {
        Close();
        // Share mode 0 keeps other openers out while the file is written; CREATE_ALWAYS empties an
        // existing file.
        file_ = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
        return file_ != INVALID_HANDLE_VALUE;
    }

    bool Write(const void* data, uint32_t length) override {
        DWORD written = 0;
        // A short write counts as failure, just like an error.
        return file_ != INVALID_HANDLE_VALUE && WriteFile(file_, data, length, &written, nullptr) &&
               written == length;
    }

    bool Flush() override {
        return file_ != INVALID_HANDLE_VALUE && FlushFileBuffers(file_) != FALSE;
    }

    bool Close() override {
        if (file_ == INVALID_HANDLE_VALUE) return true;
        const bool closed = CloseHandle(file_) != FALSE;
        // file_ is reset even when CloseHandle fails, so a later Close returns true.
        file_ = INVALID_HANDLE_VALUE;
        return closed;
    }

    bool Replace(const char* from, const char* to) override {
        return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    }

    bool Copy(const char* from, const char* to) override {
        // FALSE means no failure when the target exists, so an old copy is overwritten.
        return CopyFileA(from, to, FALSE) != FALSE;
    }

    void Remove(const char* path) override { DeleteFileA(path); }

    bool Stamp(const char* path, IniFileStamp* stamp) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
        // The size and the write time each arrive as two 32-bit halves, joined high half first.
        stamp->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        stamp->writeTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
        return true;
    }

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace

IniFileAccess* SystemIniFileAccess() {
    static Win32IniFile file;
    return &file;
}
