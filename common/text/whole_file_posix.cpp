// Native stand-in: Windows paths (with backslashes) are read with forward slashes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/text/whole_file.h"

const char* WholeFile::Read(const char* path) {
    Free();
    if (path == nullptr || path[0] == '\0') return nullptr;
    std::string native(path);
    for (char& c : native)
        if (c == '\\') c = '/';
    const int fd = open(native.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;

    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              st.st_size < 0xFFFFFFFF && Allocate(static_cast<uint32_t>(st.st_size));
    if (ok) {
        // One read, as on Windows: fewer bytes than the size is a failure.
        const ssize_t got = read(fd, data_.get(), size_);
        ok = got == static_cast<ssize_t>(size_);
    }
    close(fd);
    if (!ok) {
        Free();
        return nullptr;
    }
    return data_.get();
}
