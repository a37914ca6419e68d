// Linux: Windows paths (with backslashes) are used with forward slashes. The file holds
// scrambled credentials, so it is made for its owner only.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gui/data/ini_file.h"

namespace {

// "data\\prog.ini" becomes "data/prog.ini"; paths without backslashes pass unchanged.
std::string NativePath(const char* path) {
    std::string native(path);
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}

// write may take fewer bytes than asked, so the loop continues from where it stopped. A zero or
// negative result ends it with false.
bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t done = write(fd, data, length);
        if (done <= 0) return false;
        data += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

class PosixIniFile : public IniFileAccess {
  public:
    ~PosixIniFile() override { Close(); }

    bool Create(const char* path) override {
        Close();
        // The 0600 mode applies only when the file is newly created; an existing file keeps its
        // mode while O_TRUNC empties it.
        fd_ = open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        return fd_ >= 0;
    }

    bool Write(const void* data, uint32_t length) override {
        return fd_ >= 0 && WriteAll(fd_, static_cast<const char*>(data), length);
    }

    // fsync is what makes the temporary file complete on disk before the store renames it over
    // prog.ini.
    bool Flush() override { return fd_ >= 0 && fsync(fd_) == 0; }

    bool Close() override {
        if (fd_ < 0) return true;
        const bool closed = close(fd_) == 0;
        // fd_ is reset even when close fails, so a second Close returns true.
        fd_ = -1;
        return closed;
    }

    bool Replace(const char* from, const char* to) override {
        // rename replaces an existing target in one step on the same file system.
        return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
    }

    bool Copy(const char* from, const char* to) override {
        const int in = open(NativePath(from).c_str(), O_RDONLY);
        if (in < 0) return false;
        const int out = open(NativePath(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        bool ok = out >= 0;
        char block[4096];
        // A read result of 0 ends the copy; a negative result sets ok to false, which also ends
        // it.
        for (ssize_t n; ok && (n = read(in, block, sizeof(block))) != 0;)
            ok = n > 0 && WriteAll(out, block, static_cast<size_t>(n));
        close(in);
        // The target is closed whenever it was opened, and a failed close fails the copy.
        if (out >= 0) ok = close(out) == 0 && ok;
        return ok;
    }

    void Remove(const char* path) override { unlink(NativePath(path).c_str()); }

    bool Stamp(const char* path, IniFileStamp* stamp) override {
        struct stat st {};
        if (stat(NativePath(path).c_str(), &st) != 0) return false;
        stamp->size = static_cast<uint64_t>(st.st_size);
        // Seconds and nanoseconds are folded into one number; the store only compares it for
        // equality.
        stamp->writeTime = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                           static_cast<uint64_t>(st.st_mtim.tv_nsec);
        return true;
    }

  private:
    int fd_ = -1;
};

}  // namespace

IniFileAccess* SystemIniFileAccess() {
    // The one shared instance; its fd_ is the process's single file open for writing.
    static PosixIniFile file;
    return &file;
}
