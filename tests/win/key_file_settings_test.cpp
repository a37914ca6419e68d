// Key file and settings read through the Windows file functions.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/keyfile/key_file.h"
#include "common/keyfile/scrambler.h"
#include "file_bytes.h"
#include "service/config/settings.h"

namespace {

// The CreateDirectoryA results are ignored, so an existing vk_install or data folder from an
// earlier run is simply reused.
std::string MakeInstallDir() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string dir = std::string(temp) + "vk_install";
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\data").c_str(), nullptr);
    return dir;
}

TEST(KeyFileAndSettingsWin32, LoadThroughTheInstallationDirectory) {
    const std::string dir = MakeInstallDir();
    // Builds a key file from a header line and four lines of 40 two-digit hex values, 160 in all.
    // Value n is n*3 % 256, plus 1 on the first three lines. So value 0 is 1, and value 99, on the
    // third line, is 297 % 256 + 1 = 42.
    std::string key = "<test key\r\n";
    for (int line = 0; line < 4; ++line) {
        for (int i = 0; i < 40; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02X", (line * 40 + i) * 3 % 256 + (line < 3 ? 1 : 0));
            key += hex;
        }
        key += "\r\n";
    }
    ASSERT_TRUE(WriteFileBytes(dir + "\\data\\key.crt", key));
    // Both readers must load the same file into KeyTable. Clearing the table first means each pass
    // starts from an empty table rather than the previous reader's result.
    for (KeyFileReader reader : {KeyFileReader::kService, KeyFileReader::kConfigurationProgram}) {
        ClearKeyTable();
        ASSERT_TRUE(LoadKeyFile(dir.c_str(), reader));
        EXPECT_EQ(KeyTable[0], 1);
        EXPECT_EQ(KeyTable[99], 99 * 3 % 256 + 1);
    }

    Scrambler scrambler;
    ScramblerSeed(&scrambler);
    // The scrambled form of the 10-character user:password text, which the data= entry of the
    // account section carries.
    const std::string data = Scramble(&scrambler, "max:geheim", 10);
    ASSERT_TRUE(WriteFileBytes(dir + "\\data\\prog.ini",
                               "[#ipserver]\r\nip=checkip.example.net/\r\n\r\n[+h.example]\r\n"
                               "data=" +
                                   data + "\r\nid={1}\r\n"));
    ServiceSettings settings;
    ASSERT_EQ(LoadIniData(dir.c_str(), &settings), kIniOk);
    ASSERT_EQ(settings.accounts.size(), 1u);
    EXPECT_EQ(settings.accounts[0].user, "max");
    EXPECT_EQ(settings.accounts[0].password, "geheim");
    EXPECT_EQ(settings.accounts[0].family, kFamilyIpv6);

    // With the table cleared and both files deleted, the same calls must report the missing input:
    // LoadIniData gives kIniUnreadable and LoadKeyFile gives false.
    ClearKeyTable();
    DeleteFileA((dir + "\\data\\prog.ini").c_str());
    DeleteFileA((dir + "\\data\\key.crt").c_str());
    EXPECT_EQ(LoadIniData(dir.c_str(), &settings), kIniUnreadable);
    EXPECT_FALSE(LoadKeyFile(dir.c_str()));
    // The folders go last, after their files, since a folder that still holds files cannot be
    // removed.
    RemoveDirectoryA((dir + "\\data").c_str());
    RemoveDirectoryA(dir.c_str());
}

// The digits come from long double arithmetic, whose width differs between compilers.

}  // namespace
