// The key file writer in tools/ produces files that both readers accept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "common/keyfile/key_file.h"
#include "temp_dir.h"

namespace {

// tools/make_keyfile.py, found from this file's own place in the tree.
std::string ToolPath() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/tools/make_keyfile.py";
}

int RunTool(const std::string& arguments) {
    const std::string command = "python3 '" + ToolPath() + "' " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MakeKeyFileTool, WritesAKeyFileBothProgramsLoad) {
    TempDir dir;
    const std::string keyFile = dir.Path() + "/data/key.crt";
    ASSERT_EQ(RunTool("--marker 'Vorlanek key' '" + keyFile + "'"), 0);

    const std::string text = ReadAll(keyFile);
    const std::string marker = "<Vorlanek key\r\n";
    ASSERT_EQ(text.size(), marker.size() + 4 * 82);
    EXPECT_EQ(text.substr(0, marker.size()), marker);
    for (size_t line = 0; line < 4; ++line) {
        const std::string data = text.substr(marker.size() + line * 82, 82);
        EXPECT_EQ(data.find_first_not_of("0123456789ABCDEF"), 80u) << data;
        EXPECT_EQ(data.substr(80), "\r\n");
    }

    for (KeyFileReader reader : {KeyFileReader::kService, KeyFileReader::kConfigurationProgram}) {
        ClearKeyTable();
        ASSERT_TRUE(LoadKeyFile(dir.Path().c_str(), reader));
        const std::set<unsigned char> symbols(KeyTable, KeyTable + kKeyTableSize);
        EXPECT_EQ(symbols.size(), kKeyTableSize);
        EXPECT_EQ(symbols.count(0), 0u);
    }
    ClearKeyTable();

    // An existing key is kept unless replacing it is asked for; a new one differs.
    EXPECT_NE(RunTool("'" + keyFile + "'"), 0);
    EXPECT_EQ(ReadAll(keyFile), text);
    EXPECT_EQ(RunTool("--force '" + keyFile + "'"), 0);
    const std::string replaced = ReadAll(keyFile);
    EXPECT_EQ(replaced.size(), 4 * 82u);
    EXPECT_NE(replaced, text.substr(marker.size()));

    // A marker line longer than 80 characters would stop the configuration program's reader.
    EXPECT_NE(RunTool("--marker '" + std::string(80, 'm') + "' '" + dir.Path() + "/other.crt'"), 0);
}

}  // namespace
