#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/text/new_file.h"

namespace {

// The installation's paths use backslashes; here they are folders of the native file system.
std::string NativePath(const char* path) {
    std::string native = path;
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    return native;
}

}  // namespace

NewFileResult WriteNewFile(const char* path, const void* data, size_t size) {
    const std::string target = NativePath(path);
    struct stat info;
    if (lstat(target.c_str(), &info) == 0) return NewFileResult::kExists;

    const std::string temp = target + ".new";
    // Key files are secrets: for the owner only.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return NewFileResult::kFailed;
    const ssize_t written = write(fd, data, size);
    bool ok = written >= 0 && static_cast<size_t>(written) == size && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // link() fails when the target appeared meanwhile, so nothing is ever replaced.
    const int linked = ok ? link(temp.c_str(), target.c_str()) : -1;
    const int error = errno;
    unlink(temp.c_str());
    if (linked == 0) return NewFileResult::kWritten;
    return ok && error == EEXIST ? NewFileResult::kExists : NewFileResult::kFailed;
}

bool MakeFolder(const char* path) {
    const std::string native = NativePath(path);
    // The data folder holds the key and the credentials: the owner only.
    if (mkdir(native.c_str(), 0700) == 0) return true;
    struct stat info;
    return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
