/*
 * Tests LoadKeyFile on key files written to data/key.crt in a temporary folder. Each file is read
 * in turn as the service and as the configuration program, which follow different rules about
 * marker lines. A good file carries 160 bytes as 320 hex digits: the first 100 bytes go into
 * KeyTable and the last 60 into SpareKeyTable. Both tables are global, so the fixture clears them
 * around every test and the table loop clears them before each load.
 */
#include "common/keyfile/key_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

// 160 key bytes: byte i is (i * 7 + 3) mod 256, all different and non-zero.
std::vector<unsigned char> KeyBytes() {
    std::vector<unsigned char> bytes;
    // The cast keeps only the low eight bits, so i = 40 gives 283, which is stored as 27.
    for (int i = 0; i < 160; ++i) bytes.push_back(static_cast<unsigned char>(i * 7 + 3));
    return bytes;
}

// The hexadecimal digits of the key bytes, upper case.
std::string Digits(bool lower = false) {
    // Each byte becomes two digits, high nibble first, so 0x1B gives "1B" and the 160 bytes give
    // 320 digits. The default gives upper case; passing true gives lower case.
    const char* hex = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    const std::vector<unsigned char> bytes = KeyBytes();
    std::string digits;
    for (unsigned char b : bytes) {
        digits += hex[b >> 4];
        digits += hex[b & 15];
    }
    return digits;
}

// The digits cut into lines of the given lengths (the last takes the rest), CR LF ended.
std::string Lines(const std::string& digits, std::vector<size_t> lengths) {
    std::string text;
    size_t at = 0;
    for (size_t i = 0; at < digits.size(); ++i) {
        // Lengths past the end of the list take the rest. For example, {80, 80, 80} on 318 digits
        // gives three lines of 80 and a fourth of 78. A length that runs past the end is clipped
        // by substr, and at still moves past the end, so the loop stops.
        const size_t n = i < lengths.size() ? lengths[i] : digits.size() - at;
        text += digits.substr(at, n) + "\r\n";
        at += n;
    }
    return text;
}

class KeyFileTest : public ::testing::Test {
  protected:
    // Clearing on both sides keeps a table left by another test from making a failed load look
    // like a success.
    void SetUp() override { ClearKeyTable(); }
    void TearDown() override { ClearKeyTable(); }
    TempDir dir_;
};

TEST_F(KeyFileTest, Table) {
    // The marker lines are 80 and 81 characters before CR LF, and 200 characters after two spaces
    // with an LF ending. They sit just on either side of the 80-character line limit.
    const std::string four = Lines(Digits(), {80, 80, 80, 80});
    const std::string marker80 = "<" + std::string(79, '-') + "\r\n";
    const std::string marker81 = "<" + std::string(80, '-') + "\r\n";
    const std::string marker200 = "  <" + std::string(199, '-') + "\n";
    struct Row {
        const char* name;
        std::string text;
        bool service;
        bool configurationProgram;
    };
    // The readers differ only on marker lines. A marker over 80 characters before the data fails
    // the configuration program only, while one after the four data lines fails neither. Data
    // lines must hold an even number of digits, and a data line over 80 characters ends reading
    // for both readers. Exactly 320 digits are needed.
    const std::vector<Row> rows = {
        {"four lines of 80 digits", four, true, true},
        {"lines of other lengths", Lines(Digits(), {2, 78, 40, 80, 60, 60}), true, true},
        {"lower-case digits", Lines(Digits(true), {80, 80, 80, 80}), true, true},
        {"white space and LF or CR only",
         "\t  " + Digits().substr(0, 80) + "   \n\n" + Digits().substr(80, 80) + "\r" +
             Digits().substr(160, 80) + "\r\n" + Digits().substr(240) + "\n",
         true, true},
        {"marker lines before, between and after",
         marker80 + Lines(Digits().substr(0, 160), {80, 80}) + marker80 +
             Lines(Digits().substr(160), {80}) + "<end\r\n",
         true, true},
        {"a marker line over 80 characters", marker81 + four, true, false},
        {"a marker line over 127 characters", marker200 + four, true, false},
        {"a marker line after the data", four + marker81, true, true},
        {"318 digits", Lines(Digits().substr(0, 318), {80, 80, 80}), false, false},
        {"322 digits", four + "AB\r\n", false, false},
        {"a line of 81 characters ends the reading", Lines(Digits() + "0", {81}), false, false},
        {"data after a line of 127 characters is not read", std::string(127, '0') + "\r\n" + four,
         false, false},
        {"odd line length", Lines(Digits(), {79, 80, 80, 81}), false, false},
        {"not a hexadecimal digit", "0G" + four.substr(2), false, false},
        {"a space inside a line", "00 " + four.substr(3), false, false},
        {"no data", marker80, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row overwrites the same file before both readers load it.
        dir_.Put("data/key.crt", row.text);
        for (KeyFileReader reader :
             {KeyFileReader::kService, KeyFileReader::kConfigurationProgram}) {
            const bool expected =
                reader == KeyFileReader::kService ? row.service : row.configurationProgram;
            SCOPED_TRACE(reader == KeyFileReader::kService ? "service" : "configuration program");
            // The second test shows LoadKeyFile keeps a table once one is loaded. Without this
            // clear, the second reader would just see the first reader's result.
            ClearKeyTable();
            EXPECT_EQ(LoadKeyFile(dir_.Path().c_str(), reader), expected);
            const std::vector<unsigned char> bytes = KeyBytes();
            if (expected) {
                // The first 100 key bytes must match KeyTable and the next 60 must match
                // SpareKeyTable, in file order.
                EXPECT_EQ(std::memcmp(KeyTable, bytes.data(), 100), 0);
                EXPECT_EQ(std::memcmp(SpareKeyTable, bytes.data() + 100, 60), 0);
            } else {
                // Nothing of a failed load stays behind to pass as a loaded table.
                EXPECT_EQ(KeyTable[0], 0);
                // Compared as a string so that all 100 bytes, not just the first, must be NUL
                // after a failed load.
                EXPECT_EQ(std::string(reinterpret_cast<char*>(KeyTable), 100),
                          std::string(100, '\0'));
            }
        }
    }
}

TEST_F(KeyFileTest, MissingOrEmptyFileFailsAndALoadedTableIsKept) {
    // Before any file exists, both readers fail, as they do for an empty file and a null folder.
    EXPECT_FALSE(LoadKeyFile(dir_.Path().c_str()));
    EXPECT_FALSE(LoadKeyFile(dir_.Path().c_str(), KeyFileReader::kConfigurationProgram));
    dir_.Put("data/key.crt", "");
    EXPECT_FALSE(LoadKeyFile(dir_.Path().c_str()));
    EXPECT_FALSE(LoadKeyFile(dir_.Path().c_str(), KeyFileReader::kConfigurationProgram));
    EXPECT_FALSE(LoadKeyFile(nullptr));

    dir_.Put("data/key.crt", Lines(Digits(), {80, 80, 80, 80}));
    ASSERT_TRUE(LoadKeyFile(dir_.Path().c_str()));
    // Once loaded, the file is not read again.
    dir_.Put("data/key.crt", "broken");
    EXPECT_TRUE(LoadKeyFile(dir_.Path().c_str()));
    // Once a table is loaded, even a folder that does not exist, read as the other reader, reports
    // success.
    EXPECT_TRUE(LoadKeyFile("/nonexistent", KeyFileReader::kConfigurationProgram));
    // 10 is key byte 1 (1 * 7 + 3) from the first load, showing that neither later call touched
    // the table.
    EXPECT_EQ(KeyTable[1], 10);
}

}  // namespace
