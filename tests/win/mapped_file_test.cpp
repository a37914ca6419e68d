/*
 * Tests MappedFile on real files in the temp folder. Open maps a file and returns its bytes, Size
 * gives their count, and Close releases the file and clears Data. The tests cover Open with a stem
 * plus suffix, and Open returning null for an empty, missing, empty-named or null path. They also
 * check that each Open releases the file mapped before.
 */
#include "common/text/mapped_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "file_bytes.h"
#include "win/temp_path.h"

namespace {

TEST(MappedFile, MapsTheWholeFileWithSuffix) {
    const std::string path = TempPath("vk_mapped.ini");
    // The 16 bytes contain a zero and are built with an explicit length. The comparisons below
    // therefore show the mapping covers the whole file, not just the text up to the first zero.
    ASSERT_TRUE(WriteFileBytes(path, std::string("[a]\r\nb=c\r\n\0tail", 16)));
    MappedFile view;
    // Drops the 4 characters of ".ini", so Open must join the stem and the suffix back into the
    // full path.
    const std::string stem = path.substr(0, path.size() - 4);
    const char* data = view.Open(stem.c_str(), ".ini");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(view.Size(), 16u);
    EXPECT_EQ(std::string(data, 16), std::string("[a]\r\nb=c\r\n\0tail", 16));

    // A file that is mapped can still be read by others but not be replaced.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    view.Close();
    // After Close, Data gives null and the file can be deleted again.
    EXPECT_EQ(view.Data(), nullptr);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(MappedFile, GivesNoneForEmptyMissingOrNoPath) {
    const std::string empty = TempPath("vk_empty.ini");
    ASSERT_TRUE(WriteFileBytes(empty, ""));
    MappedFile view;
    EXPECT_EQ(view.Open(empty.c_str()), nullptr);
    EXPECT_EQ(view.Open(TempPath("vk_does_not_exist.ini").c_str()), nullptr);
    EXPECT_EQ(view.Open(""), nullptr);
    EXPECT_EQ(view.Open(nullptr), nullptr);
    // The empty file was closed again: it can be deleted.
    EXPECT_TRUE(DeleteFileA(empty.c_str()));
}

TEST(MappedFile, ReopeningClosesThePreviousFile) {
    const std::string first = TempPath("vk_first.txt");
    const std::string second = TempPath("vk_second.txt");
    ASSERT_TRUE(WriteFileBytes(first, "one"));
    ASSERT_TRUE(WriteFileBytes(second, "second"));
    MappedFile view;
    ASSERT_NE(view.Open(first.c_str()), nullptr);
    ASSERT_NE(view.Open(second.c_str()), nullptr);
    EXPECT_EQ(view.Size(), 6u);
    // The first file can be deleted while the view is open on the second, which shows the second
    // Open released it.
    EXPECT_TRUE(DeleteFileA(first.c_str()));
    view.Close();
    EXPECT_TRUE(DeleteFileA(second.c_str()));
}

}  // namespace
