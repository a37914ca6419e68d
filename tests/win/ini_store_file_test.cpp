/*
 * Checks how IniStore writes a real prog.ini, using a temporary installation folder and the
 * Windows file functions. InstallDir builds the folder and its data subfolder. It deletes
 * prog.ini, prog.ini.bak and prog.ini.tmp both on construction and on destruction, so a leftover
 * file cannot decide a result. Each test writes the starting file and loads it with Load. It then
 * changes one value with SetValue and reads the files back byte for byte.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "file_bytes.h"
#include "gui/data/ini_store.h"

namespace {

// A fresh installation folder with a data\prog.ini.
class InstallDir {
  public:
    InstallDir() {
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        path_ = std::string(temp) + "vk_ini_store";
        CreateDirectoryA(path_.c_str(), nullptr);
        CreateDirectoryA((path_ + "\\data").c_str(), nullptr);
        // Deleting the three files before the test starts means a file left by a crashed earlier
        // run is never read as this run's output.
        for (const char* name :
             {"\\data\\prog.ini", "\\data\\prog.ini.bak", "\\data\\prog.ini.tmp"})
            DeleteFileA((path_ + name).c_str());
    }
    ~InstallDir() {
        for (const char* name :
             {"\\data\\prog.ini", "\\data\\prog.ini.bak", "\\data\\prog.ini.tmp"})
            DeleteFileA((path_ + name).c_str());
        // The folders are removed only after their files, since RemoveDirectoryA fails on a folder
        // that still holds anything.
        RemoveDirectoryA((path_ + "\\data").c_str());
        RemoveDirectoryA(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    std::string File(const char* name) const { return path_ + "\\data\\" + name; }

  private:
    std::string path_;
};

TEST(IniStoreFile, SaveReplacesTheFileAndRefreshesTheBackup) {
    InstallDir dir;
    // Section b comes before a here, yet the expected saved text lists a, b, c. The test therefore
    // checks the order the save writes, not the order that was read.
    ASSERT_TRUE(WriteFileBytes(dir.File("prog.ini"), "[b]\r\nk=2\r\n[a]\r\nk=1\r\n"));
    ASSERT_TRUE(WriteFileBytes(dir.File("prog.ini.bak"), "old backup"));
    IniStore store;
    ASSERT_TRUE(store.Load(dir.Path().c_str()));
    // The checks that follow read the files without calling Save, so this SetValue call with true
    // must itself write prog.ini.
    ASSERT_TRUE(store.SetValue("c", "k", "3", true));
    const std::string saved = "[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n\r\n[c]\r\nk=3\r\n\r\n";
    EXPECT_EQ(ReadFileBytes(dir.File("prog.ini")), saved);
    // The stale backup must now hold exactly the new file's bytes, and no prog.ini.tmp may be left
    // behind.
    EXPECT_EQ(ReadFileBytes(dir.File("prog.ini.bak")), saved);
    EXPECT_EQ(GetFileAttributesA(dir.File("prog.ini.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(IniStoreFile, AFileHeldOpenByAReaderIsNotReplaced) {
    InstallDir dir;
    const std::string original = "[a]\r\nk=1\r\n\r\n";
    ASSERT_TRUE(WriteFileBytes(dir.File("prog.ini"), original));
    IniStore store;
    ASSERT_TRUE(store.Load(dir.Path().c_str()));
    // The service reads the file opened shared for reading only.
    HANDLE reader = CreateFileA(dir.File("prog.ini").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The reader shares the file for reading only, so the file cannot be replaced. SetValue must
    // report false, the file keeps its original bytes, and no temporary file remains.
    EXPECT_FALSE(store.SetValue("b", "k", "2", true));
    CloseHandle(reader);
    EXPECT_EQ(ReadFileBytes(dir.File("prog.ini")), original);
    EXPECT_EQ(GetFileAttributesA(dir.File("prog.ini.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    // Once the reader's handle is closed, Save succeeds, so the failed write left the store
    // usable.
    EXPECT_TRUE(store.Save());
}

}  // namespace
