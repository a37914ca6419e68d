/*
 * Tests the key maker. MakeKeyBytes draws from a RandomSource into kKeyFileBytes bytes. The first
 * kKeyTableSize of them form a table of distinct non-zero values, and the rest are spare bytes.
 * KeyFileText renders the bytes as file text, and MakeKeyFile writes that text to a folder's
 * data/key.crt. ScriptedRandom replaces the source so that draw order, running out of values and
 * failure can be forced. Real keys come from SystemRandom and are read back with LoadKeyFile.
 */
#include "common/keyfile/key_maker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/keyfile/key_file.h"
#include "temp_dir.h"

namespace {

// Hands out a scripted byte sequence, then repeats its last byte; fails when told to.
class ScriptedRandom : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<unsigned char> bytes, bool fails = false)
        : bytes_(std::move(bytes)), fails_(fails) {}
    bool Fill(unsigned char* out, size_t size) override {
        if (fails_) return false;
        for (size_t i = 0; i < size; ++i) {
            // Once the script runs out, every byte is the script's last one, so a script of {9}
            // becomes an endless run of one value.
            out[i] = bytes_[next_ < bytes_.size() ? next_ : bytes_.size() - 1];
            ++next_;
        }
        return true;
    }

  private:
    std::vector<unsigned char> bytes_;
    bool fails_;
    size_t next_ = 0;
};

TEST(KeyMaker, TableTakesEachNonZeroByteOnceInDrawOrder) {
    // Zeros and repeats are refused; the spare bytes are taken from the next block as drawn.
    std::vector<unsigned char> script;
    // Because 37 and 120 share no factor, the first 120 draws hit each value from 0 to 119 once
    // (0, 37, 74, 111, 28, …) and then repeat. This gives enough distinct values, with a zero to
    // refuse at the start.
    for (int i = 0; i < 300; ++i) script.push_back(static_cast<unsigned char>(i * 37 % 120));
    ScriptedRandom random(script);
    unsigned char key[kKeyFileBytes];
    ASSERT_TRUE(MakeKeyBytes(&random, key));

    std::vector<unsigned char> expected;
    std::set<unsigned char> seen = {0};
    size_t drawn = 0;
    // Replays the script the way the maker is expected to use it. Zero is seeded into seen, so it
    // is refused, and any value already seen is skipped until the table is full. drawn counts the
    // bytes used up.
    while (expected.size() < kKeyTableSize) {
        const unsigned char b = script[drawn++];
        if (seen.insert(b).second) expected.push_back(b);
    }
    EXPECT_EQ(std::vector<unsigned char>(key, key + kKeyTableSize), expected);
    // For example, drawn = 101 rounds up to 128, so the spare bytes start at script byte 128, not
    // at 101.
    const size_t spareStart = (drawn + 63) / 64 * 64;  // drawn in blocks of 64
    EXPECT_EQ(
        std::vector<unsigned char>(key + kKeyTableSize, key + kKeyFileBytes),
        std::vector<unsigned char>(script.begin() + spareStart, script.begin() + spareStart + 60));
}

// Each source must make MakeKeyBytes return false rather than draw forever. The first fails
// outright. The second repeats 9. The third gives 0 to 99, only 99 of them non-zero, and then
// repeats 99.
TEST(KeyMaker, BrokenSourcesGiveNoKey) {
    struct Case {
        const char* name;
        ScriptedRandom random;
    } cases[] = {
        {"failing source", ScriptedRandom({1, 2, 3}, true)},
        {"a source stuck on one value", ScriptedRandom({9})},
        {"only 99 usable values", ScriptedRandom([] {
             std::vector<unsigned char> v;
             for (int i = 0; i < 200; ++i) v.push_back(static_cast<unsigned char>(i % 100));
             return v;
         }())},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char key[kKeyFileBytes];
        EXPECT_FALSE(MakeKeyBytes(&c.random, key));
    }
}

TEST(KeyMaker, FileTextIsAMarkerAndFourLinesOfEightyDigits) {
    unsigned char key[kKeyFileBytes];
    // Bytes run 0xA0, 0xA1, …, so the first line starts "A0A1A2A3". The 160 bytes fill four lines
    // of 80 digits, each 82 characters with CR LF.
    for (size_t i = 0; i < kKeyFileBytes; ++i) key[i] = static_cast<unsigned char>(i + 0xA0);
    const std::string text = KeyFileText(key);
    const std::string marker = "<Vorlanek RevEve Updater key>\r\n";
    ASSERT_EQ(text.size(), marker.size() + 4 * 82);
    EXPECT_EQ(text.substr(0, marker.size()), marker);
    EXPECT_EQ(text.substr(marker.size(), 8), "A0A1A2A3");
    for (size_t line = 0; line < 4; ++line) {
        const std::string data = text.substr(marker.size() + line * 82, 82);
        // The first non-digit at index 80 shows all 80 characters are upper-case hex digits and
        // the CR comes next.
        EXPECT_EQ(data.find_first_not_of("0123456789ABCDEF"), 80u) << data;
        EXPECT_EQ(data.substr(80), "\r\n");
    }
}

TEST(KeyMaker, WritesAKeyBothReadersLoadAndNeverReplacesOne) {
    TempDir dir;  // without a data folder: the maker creates it
    // The folder has no data subfolder yet, so kWritten here shows the maker created it.
    ASSERT_EQ(MakeKeyFile(dir.Path().c_str(), &SystemRandom()), NewKeyResult::kWritten);
    const std::string path = dir.Path() + "/data/key.crt";
    const std::string written = ReadFileBytes(path);

    std::vector<unsigned char> tables[2];
    const KeyFileReader readers[] = {KeyFileReader::kService, KeyFileReader::kConfigurationProgram};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        ClearKeyTable();
        ASSERT_TRUE(LoadKeyFile(dir.Path().c_str(), readers[r]));
        // The table is copied before the next clear, so both readers' tables can be compared
        // afterwards.
        tables[r].assign(KeyTable, KeyTable + kKeyTableSize);
        const std::set<unsigned char> symbols(KeyTable, KeyTable + kKeyTableSize);
        // A set as large as the table proves there are no repeated values; the next check rules
        // out zero.
        EXPECT_EQ(symbols.size(), kKeyTableSize);
        EXPECT_EQ(symbols.count(0), 0u);
    }
    ClearKeyTable();
    EXPECT_EQ(tables[0], tables[1]);

    // A second run keeps the key, and leaves no temporary file behind.
    EXPECT_EQ(MakeKeyFile(dir.Path().c_str(), &SystemRandom()), NewKeyResult::kExists);
    EXPECT_EQ(ReadFileBytes(path), written);
    EXPECT_EQ(ReadFileBytes(path + ".new"), "");

    // Another installation gets another key.
    TempDir other;
    ASSERT_EQ(MakeKeyFile(other.Path().c_str(), &SystemRandom()), NewKeyResult::kWritten);
    EXPECT_NE(ReadFileBytes(other.Path() + "/data/key.crt"), written);
}

TEST(KeyMaker, ReportsWhatWentWrong) {
    TempDir dir;
    ScriptedRandom broken({0}, true);
    // A failing source gives kRandomFailed and leaves no key file behind. A base folder that does
    // not exist gives kWriteFailed, so the maker does not create missing parent folders.
    EXPECT_EQ(MakeKeyFile(dir.Path().c_str(), &broken), NewKeyResult::kRandomFailed);
    EXPECT_EQ(ReadFileBytes(dir.Path() + "/data/key.crt"), "");
    EXPECT_EQ(MakeKeyFile((dir.Path() + "/missing/folder").c_str(), &SystemRandom()),
              NewKeyResult::kWriteFailed);
}

}  // namespace
