/*
 * Gives the log writer its file access on Windows through one static Win32LogFile, which
 * SystemLogFileAccess hands out and which holds at most one open handle: Open closes any earlier
 * one, and Close resets file_ to INVALID_HANDLE_VALUE. Each method turns the Win32 call's failure
 * value into false or 0.
 */
#include <windows.h>

#include "service/config/log_file.h"

namespace {

class Win32LogFile : public LogFileAccess {
  public:
    ~Win32LogFile() override { Close(); }

    bool Open(const char* path) override {
        Close();
        // OPEN_ALWAYS creates a missing file and keeps an existing one's content; the share flags
        // let other processes read and write the log while it is open.
        file_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file_ != INVALID_HANDLE_VALUE;
    }

    bool Size(uint32_t* size) override {
        const DWORD s = GetFileSize(file_, nullptr);
        if (s == INVALID_FILE_SIZE) return false;
        *size = s;
        return true;
    }

    bool Seek(uint32_t offset) override {
        return SetFilePointer(file_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) !=
               INVALID_SET_FILE_POINTER;
    }

    uint32_t Read(void* buffer, uint32_t length) override {
        DWORD got = 0;
        // ReadFile succeeds with got 0 at end of file, so failure and end both return 0.
        if (!ReadFile(file_, buffer, length, &got, nullptr)) return 0;
        return got;
    }

    bool Write(const void* data, uint32_t length) override {
        DWORD written = 0;
        return WriteFile(file_, data, length, &written, nullptr) && written == length;
    }

    bool SetEnd() override { return SetEndOfFile(file_) != FALSE; }

    void Close() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace

LogFileAccess* SystemLogFileAccess() {
    static Win32LogFile file;
    return &file;
}
