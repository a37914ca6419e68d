// Native stand-in: Windows paths (with backslashes) are opened with forward slashes.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "service/config/log_file.h"

namespace {

// Each method maps to POSIX calls on fd_, which is -1 whenever no file is open.
class PosixLogFile : public LogFileAccess {
  public:
    ~PosixLogFile() override { Close(); }

    bool Open(const char* path) override {
        Close();
        std::string native(path);
        for (char& c : native)
            if (c == '\\') c = '/';
        // O_CREAT without O_TRUNC keeps an existing log's bytes; the mode 0644 is still reduced by
        // the process umask.
        fd_ = open(native.c_str(), O_RDWR | O_CREAT, 0644);
        return fd_ >= 0;
    }

    bool Size(uint32_t* size) override {
        const off_t end = lseek(fd_, 0, SEEK_END);
        // Seeking to the end also moves the file position there; 0xFFFFFFFF is refused too, the
        // value Win32's GetFileSize reserves for failure.
        if (end < 0 || end > 0xFFFFFFFE) return false;
        *size = static_cast<uint32_t>(end);
        return true;
    }

    bool Seek(uint32_t offset) override {
        return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
    }

    uint32_t Read(void* buffer, uint32_t length) override {
        const ssize_t got = read(fd_, buffer, length);
        // read's -1 on error folds into the same 0 as end of file.
        return got > 0 ? static_cast<uint32_t>(got) : 0;
    }

    bool Write(const void* data, uint32_t length) override {
        // A short write counts as failure; nothing is retried.
        return write(fd_, data, length) == static_cast<ssize_t>(length);
    }

    bool SetEnd() override {
        const off_t here = lseek(fd_, 0, SEEK_CUR);
        return here >= 0 && ftruncate(fd_, here) == 0;
    }

    void Close() override {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

}  // namespace

LogFileAccess* SystemLogFileAccess() {
    static PosixLogFile file;
    return &file;
}
