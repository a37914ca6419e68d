// A key made from the system's random source, written through the Windows file functions.
#include "common/keyfile/key_maker.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "common/keyfile/key_file.h"
#include "file_bytes.h"

namespace {

// Returns a folder under the temp path with no data\key.crt and no data folder, as on a fresh
// install. The deletions remove whatever key an earlier run left behind.
std::string FreshInstallDir(const char* name) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string dir = std::string(temp) + name;
    DeleteFileA((dir + "\\data\\key.crt").c_str());
    RemoveDirectoryA((dir + "\\data").c_str());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

TEST(KeyMakerWin32, SystemRandomKeyLoadsInBothReadersAndIsNeverReplaced) {
    const std::string dir = FreshInstallDir("vk_keygen");
    ASSERT_EQ(MakeKeyFile(dir.c_str(), &SystemRandom()), NewKeyResult::kWritten);
    const std::string key = ReadFileBytes(dir + "\\data\\key.crt");

    for (KeyFileReader reader : {KeyFileReader::kService, KeyFileReader::kConfigurationProgram}) {
        ClearKeyTable();
        ASSERT_TRUE(LoadKeyFile(dir.c_str(), reader));
        // Copying the table into a set drops repeats. A size of kKeyTableSize therefore means
        // every entry differs, and a count of 0 means no entry is zero.
        const std::set<unsigned char> symbols(KeyTable, KeyTable + kKeyTableSize);
        EXPECT_EQ(symbols.size(), kKeyTableSize);
        EXPECT_EQ(symbols.count(0), 0u);
    }
    ClearKeyTable();

    // A second call on the same folder must report kExists, leave the key's bytes untouched and
    // leave no key.crt.new behind.
    EXPECT_EQ(MakeKeyFile(dir.c_str(), &SystemRandom()), NewKeyResult::kExists);
    EXPECT_EQ(ReadFileBytes(dir + "\\data\\key.crt"), key);
    EXPECT_EQ(GetFileAttributesA((dir + "\\data\\key.crt.new").c_str()), INVALID_FILE_ATTRIBUTES);

    const std::string other = FreshInstallDir("vk_keygen2");
    ASSERT_EQ(MakeKeyFile(other.c_str(), &SystemRandom()), NewKeyResult::kWritten);
    // A key made for a second folder must differ from the first, so two calls to the system random
    // source do not produce the same key.
    EXPECT_NE(ReadFileBytes(other + "\\data\\key.crt"), key);
}

}  // namespace
