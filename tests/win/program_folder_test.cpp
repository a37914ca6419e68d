// The running program's path and folder under Wine: the test program's own.
#include "common/runtime/program_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The test program itself is the running program, so its own path and folder are the expected
// values.
TEST(ProgramFolderWin, IsTheFolderOfTheRunningProgram) {
    char path[kProgramPathSize];
    // A return of 0 means success, and the path is expected to end in the 13 characters of
    // win_tests.exe.
    ASSERT_EQ(0u, GetProgramPath(path, sizeof(path)));
    const std::string whole = path;
    EXPECT_EQ(whole.substr(whole.size() - 13), "win_tests.exe");

    char folder[kProgramPathSize];
    ASSERT_EQ(0u, GetProgramFolder(folder, sizeof(folder)));
    // The folder is the path cut before its last backslash, with no trailing separator:
    // C:\b\win_tests.exe gives C:\b.
    EXPECT_EQ(std::string(folder), whole.substr(0, whole.rfind('\\')));
    // The folder must also exist on disk as a directory, not only match as text.
    const DWORD attributes = GetFileAttributesA(folder);
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(ProgramFolderWin, ASmallBufferIsRefusedNotCut) {
    char path[8] = "junk";
    // An 8-byte buffer cannot hold the path, so the call reports kErrorInsufficientBuffer and must
    // leave an empty string, not a cut path or the old "junk".
    EXPECT_EQ(kErrorInsufficientBuffer, GetProgramPath(path, sizeof(path)));
    EXPECT_STREQ("", path);
    char folder[4] = "jun";
    // The folder works the same way: 4 bytes are refused, and the old "jun" is cleared.
    EXPECT_EQ(kErrorInsufficientBuffer, GetProgramFolder(folder, sizeof(folder)));
    EXPECT_STREQ("", folder);
}

}  // namespace
