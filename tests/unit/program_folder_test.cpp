/*
 * Checks FolderOfProgram, which copies a path up to its last backslash into a caller's buffer and
 * returns 0 or an error code. A path with no backslash, an empty path and a null path give
 * kErrorBadPathName. The capacity must hold the folder plus its terminator: "C:\ab" has 5
 * characters, so capacity 5 fails and 6 fits.
 */
#include "common/runtime/program_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FolderOfProgram, CutsAtTheLastBackslash) {
    struct Row {
        const char* path;
        size_t capacity;
        uint32_t error;
        const char* folder;
    };
    const std::string long255 = "C:\\" + std::string(252, 'd');  // a 255-character folder
    const std::string long256 = long255 + "d";
    const std::string exe255 = long255 + "\\service.exe";
    const std::string exe256 = long256 + "\\service.exe";
    const Row rows[] = {
        {"C:\\Program Files\\Vorlanek RevEve Updater\\service.exe", 256, 0,
         "C:\\Program Files\\Vorlanek RevEve Updater"},
        {"C:\\a\\b\\c.exe", 256, 0, "C:\\a\\b"},
        {"C:\\keygen.exe", 256, 0, "C:"},
        {"\\x.exe", 256, 0, ""},
        {"service.exe", 256, kErrorBadPathName, ""},
        {"", 256, kErrorBadPathName, ""},
        {nullptr, 256, kErrorBadPathName, ""},
        {exe255.c_str(), kProgramPathSize, 0, long255.c_str()},
        {exe256.c_str(), kProgramPathSize, kErrorInsufficientBuffer, ""},
        {"C:\\ab\\c.exe", 5, kErrorInsufficientBuffer, ""},
        {"C:\\ab\\c.exe", 6, 0, "C:\\ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path != nullptr ? std::string(row.path).substr(0, 60) : "(null)");
        // The buffer starts as "junk", so an expected empty folder proves that a terminator is
        // written even on error.
        char out[kProgramPathSize + 8] = "junk";
        EXPECT_EQ(row.error, FolderOfProgram(row.path, out, row.capacity));
        EXPECT_STREQ(row.folder, out);
    }
}

// With capacity 0, the single byte is left untouched.
TEST(FolderOfProgram, NoRoomAtAllWritesNothing) {
    char out[1] = {'x'};
    EXPECT_EQ(kErrorInsufficientBuffer, FolderOfProgram("C:\\a.exe", out, 0));
    EXPECT_EQ('x', out[0]);
}

}  // namespace
