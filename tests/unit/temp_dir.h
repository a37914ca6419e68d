// A fresh directory under /tmp for native tests that read or write real files; removed with
// everything in it when the object ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "file_bytes.h"

class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/vk_test_XXXXXX";
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
        EXPECT_FALSE(path_.empty());
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }

    // Writes bytes to the file at the relative path (one folder level is created).
    std::string Put(const std::string& relative, const std::string& bytes) const {
        const size_t slash = relative.rfind('/');
        if (slash != std::string::npos)
            mkdir((path_ + "/" + relative.substr(0, slash)).c_str(), 0755);
        const std::string full = path_ + "/" + relative;
        EXPECT_TRUE(WriteFileBytes(full, bytes)) << full;
        return full;
    }

  private:
    std::string path_;
};
