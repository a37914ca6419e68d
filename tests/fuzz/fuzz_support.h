// Helpers shared by the fuzz targets.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A failed property is a crash, so libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// Splits the input at NUL bytes into `count` texts (missing ones are empty); the last text
// takes the rest up to its own first NUL. Seeds are written the same way: "a\0b\0c".
inline std::vector<std::string> SplitTexts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> texts(count);
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    for (size_t i = 0; i < count && p < end; ++i) {
        const char* nul = static_cast<const char*>(std::memchr(p, '\0', end - p));
        const char* stop = nul != nullptr ? nul : end;
        texts[i].assign(p, stop);
        p = nul != nullptr ? nul + 1 : end;
    }
    return texts;
}

// A folder of its own for the readers that take a file, in memory where the system has it.
// The product's paths use backslashes; the native file layer turns them into slashes.
class ScratchDir {
  public:
    ScratchDir() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vk_fuzz_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = buffer.data();
        mkdir((path_ + "/data").c_str(), 0700);
    }
    ~ScratchDir() {
        // Readers and writers may leave files of their own there (a store's .tmp and .bak).
        const std::string data = path_ + "/data";
        if (DIR* dir = opendir(data.c_str())) {
            while (const dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.') unlink((data + "/" + entry->d_name).c_str());
            closedir(dir);
        }
        rmdir(data.c_str());
        rmdir(path_.c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }

    // Writes (or replaces) the file at the relative path with exactly these bytes.
    void Put(const std::string& relative, const uint8_t* data, size_t size) {
        const std::string full = path_ + "/" + relative;
        const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || close(fd) != 0) {
            std::perror(full.c_str());
            std::abort();
        }
    }

    // The bytes of the file at the relative path; empty when it is missing.
    std::string Get(const std::string& relative) const {
        std::string bytes;
        const int fd = open((path_ + "/" + relative).c_str(), O_RDONLY);
        if (fd < 0) return bytes;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof(buffer))) > 0) bytes.append(buffer, n);
        close(fd);
        return bytes;
    }

  private:
    std::string path_;
};
