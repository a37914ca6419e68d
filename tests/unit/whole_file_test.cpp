/*
 * Checks that WholeFile reads a file's bytes in full, embedded NUL included, and adds a
 * terminating NUL past the counted size. A read that fails, whether the file is empty, missing or
 * a directory or the path is empty or null, returns null and drops the data of an earlier
 * successful read.
 */
#include "common/text/whole_file.h"

#include <gtest/gtest.h>

#include <string>

#include "unit/temp_dir.h"

namespace {

class WholeFileTest : public ::testing::Test {
  protected:
    std::string Put(const char* name, const std::string& bytes) { return temp_.Put(name, bytes); }

    TempDir temp_;
    // Binds to the temporary directory's path; temp_ is declared first, so it exists before this
    // reference is taken.
    const std::string& dir_ = temp_.Path();
};

TEST_F(WholeFileTest, ReadsAllBytesAndEndsThemWithANul) {
    const std::string bytes("[a]\r\nb=\0c", 9);
    Put("x.ini", bytes);
    WholeFile file;
    // Windows separators are accepted by the native stand-in.
    const std::string path = dir_ + "\\x.ini";
    const char* data = file.Read(path.c_str());
    ASSERT_NE(data, nullptr);
    // Size counts the NUL inside the data but not the one added after it.
    EXPECT_EQ(file.Size(), 9u);
    EXPECT_EQ(std::string(data, 9), bytes);
    EXPECT_EQ(data[9], '\0');
}

TEST_F(WholeFileTest, MissingEmptyOrNoPathFailsAndFreesWhatWasHeld) {
    WholeFile file;
    ASSERT_NE(file.Read(Put("one", "1").c_str()), nullptr);
    EXPECT_EQ(file.Read(Put("empty", "").c_str()), nullptr);
    EXPECT_EQ(file.Data(), nullptr);
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_EQ(file.Read((dir_ + "/missing").c_str()), nullptr);
    EXPECT_EQ(file.Read(dir_.c_str()), nullptr);  // a directory
    EXPECT_EQ(file.Read(""), nullptr);
    EXPECT_EQ(file.Read(nullptr), nullptr);
}

}  // namespace
