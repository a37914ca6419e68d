/*
 * Checks that WholeFile::Read returns the file's whole contents, with Data and Size covering every
 * byte. It must return null while another handle holds the file for writing, when the file is
 * empty, and when the file no longer exists.
 */
#include "common/text/whole_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "file_bytes.h"
#include "win/temp_path.h"

namespace {

TEST(WholeFileWin32, ReadsWholeFilesAndRefusesEmptyOnes) {
    const std::string path = TempPath("vk_whole.ini");
    ASSERT_TRUE(WriteFileBytes(path, "[#ipserver]\r\na=b\r\n"));
    WholeFile file;
    ASSERT_NE(file.Read(path.c_str()), nullptr);
    EXPECT_EQ(std::string(file.Data(), file.Size()), "[#ipserver]\r\na=b\r\n");

    // Opened for reading shared for reading only: a writer holding the file makes it fail.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(file.Read(path.c_str()), nullptr);
    CloseHandle(writer);

    ASSERT_TRUE(WriteFileBytes(path, ""));
    EXPECT_EQ(file.Read(path.c_str()), nullptr);
    DeleteFileA(path.c_str());
    // After deletion the path no longer opens, so Read must fail once more.
    EXPECT_EQ(file.Read(path.c_str()), nullptr);
}

}  // namespace
