#include "common/keyfile/scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "common/keyfile/key_file.h"
#include "common/text/clock.h"

namespace {

// The clock the scrambler seeds from: a fixed millisecond value.
int64_t g_milliseconds = 0;
uint64_t FixedFileTime() { return static_cast<uint64_t>(g_milliseconds) * 10000 + 4321; }

// 100 different non-zero symbols in no particular order.
void InstallTable() {
    std::vector<int> values(255);
    std::iota(values.begin(), values.end(), 1);
    std::shuffle(values.begin(), values.end(), std::mt19937(20240611));
    for (size_t i = 0; i < kKeyTableSize; ++i) KeyTable[i] = static_cast<unsigned char>(values[i]);
}

// The digits for a millisecond value, worked out here independently: the generator step is
// 48271 * s mod (2^31 - 1) in plain 64-bit arithmetic, and the digit is floor(10 * s / m).
std::vector<int> ExpectedDigits(int64_t milliseconds) {
    const uint64_t m = 2147483647;
    uint64_t s = static_cast<uint64_t>(milliseconds) % 10000000;
    if (s == 0) s = 1;
    s = s * 48271 % m;
    std::vector<int> digits;
    for (int i = 0; i < 256; ++i) {
        s = s * 48271 % m;
        digits.push_back(static_cast<int>(s * 10 / m));
    }
    return digits;
}

// A plain Base64 encoder of its own, bit by bit.
std::string Encode(const std::string& bytes) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += alphabet[(buffer >> bits) & 63];
        }
    }
    if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 63];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

// Scrambles plain as the stored form is defined: byte b with digit d becomes the symbols at
// (b + 350 + 1001 d) / 100 and (b + 350 + 1001 d) % 100; the digits repeat after 256 bytes,
// since reseeding at the same clock value gives the same ones.
std::string ExpectedScramble(const std::string& plain, int64_t milliseconds) {
    const std::vector<int> digits = ExpectedDigits(milliseconds);
    std::string symbols;
    for (size_t i = 0; i < plain.size(); ++i) {
        const int n = static_cast<unsigned char>(plain[i]) + 350 + 1001 * digits[i % 256];
        symbols += static_cast<char>(KeyTable[n / 100]);
        symbols += static_cast<char>(KeyTable[n % 100]);
    }
    return Encode(symbols);
}

class ScramblerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallTable();
        g_milliseconds = 13441087062123;
        SetFileTimeSource(FixedFileTime);
    }
    void TearDown() override {
        SetFileTimeSource(nullptr);
        ClearKeyTable();
    }

    const char* ScrambleText(const std::string& plain) {
        ScramblerSeed(&scrambler_);
        return Scramble(&scrambler_, plain.data(), static_cast<int>(plain.size()));
    }

    Scrambler scrambler_;
};

TEST_F(ScramblerTest, SeedDigitsFollowTheGenerator) {
    for (int64_t ms : {13441087062123LL, 13441087060001LL, 9999999LL, 1LL}) {
        SCOPED_TRACE(ms);
        g_milliseconds = ms;
        ScramblerSeed(&scrambler_);
        EXPECT_EQ(std::vector<int>(scrambler_.digits, scrambler_.digits + 256), ExpectedDigits(ms));
        EXPECT_EQ(scrambler_.digitIndex, 0u);
    }
    // A clock value that is a multiple of ten million seeds as 1 would: digits stay 0 to 9.
    g_milliseconds = 13441080000000;
    ScramblerSeed(&scrambler_);
    EXPECT_EQ(std::vector<int>(scrambler_.digits, scrambler_.digits + 256), ExpectedDigits(1));
    EXPECT_LE(*std::max_element(scrambler_.digits, scrambler_.digits + 256), 9);
}

TEST_F(ScramblerTest, ScramblesAsDefinedAndUnscramblesBack) {
    const std::vector<std::string> plains = {
        "a",
        "user:pass",
        "max.mustermann@example.org:geheim:mit:Doppelpunkt",
        std::string(60, 'u') + ":" + std::string(60, 'p'),
        std::string(300, 'x'),  // uses up the 256 digits and reseeds
    };
    for (const std::string& plain : plains) {
        SCOPED_TRACE(plain.substr(0, 40));
        const std::string expected = ExpectedScramble(plain, g_milliseconds);
        const char* scrambled = ScrambleText(plain);
        ASSERT_NE(scrambled, nullptr);
        EXPECT_EQ(scrambled, expected);
        EXPECT_EQ(expected.size(), 4 * ((2 * plain.size() + 2) / 3));

        Scrambler reader;
        const char* back =
            Unscramble(&reader, expected.c_str(), kUnscrambleCapacityConfigurationProgram);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back, plain);
        // The service's smaller buffer holds credentials of up to 255 bytes only.
        EXPECT_EQ(Unscramble(&reader, expected.c_str()) != nullptr, plain.size() <= 255);
    }
}

TEST_F(ScramblerTest, EveryByteValueComesBack) {
    std::string plain;
    for (int b = 1; b <= 255; ++b) plain += static_cast<char>(b);
    const char* scrambled = ScrambleText(plain);
    ASSERT_NE(scrambled, nullptr);
    Scrambler reader;
    const char* back = Unscramble(&reader, scrambled);  // 510 symbols fit the service's buffer
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back, plain);

    // A 0 byte comes back as the end of the text.
    const std::string withNul("ab\0cd", 5);
    ASSERT_NE(ScrambleText(withNul), nullptr);
    EXPECT_STREQ(Unscramble(&reader, scrambler_.result.c_str()), "ab");
}

TEST_F(ScramblerTest, AnotherSeedGivesAnotherTextForTheSamePlainText) {
    const std::string first = ScrambleText("user:pass");
    g_milliseconds += 1;
    const std::string second = ScrambleText("user:pass");
    EXPECT_NE(first, second);
    Scrambler reader;
    EXPECT_STREQ(Unscramble(&reader, first.c_str()), "user:pass");
    EXPECT_STREQ(Unscramble(&reader, second.c_str()), "user:pass");
}

TEST_F(ScramblerTest, ScrambleRefusesBadLengths) {
    ScramblerSeed(&scrambler_);
    EXPECT_EQ(Scramble(&scrambler_, "x", 0), nullptr);
    EXPECT_EQ(Scramble(&scrambler_, "x", -1), nullptr);
    EXPECT_EQ(Scramble(&scrambler_, nullptr, 3), nullptr);
    const std::string longest(511, 'z');
    EXPECT_NE(Scramble(&scrambler_, longest.data(), 511), nullptr);
    EXPECT_EQ(scrambler_.result.size(), 1364u);
    EXPECT_EQ(Scramble(&scrambler_, (longest + "z").data(), 512), nullptr);
    EXPECT_EQ(scrambler_.result, "");
}

TEST_F(ScramblerTest, UnscrambleRefusesWhatScrambleNeverWrites) {
    // Two symbols that are not in the table: 0 is never in it.
    const std::string foreign = Encode(std::string("\0\0", 2));
    const std::string valid = ExpectedScramble("ab", g_milliseconds);
    struct Row {
        const char* name;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"empty", ""},
        {"length not a multiple of 4", valid.substr(0, valid.size() - 1)},
        {"character outside the alphabet", "AB!D"},
        {"space before the text", " " + valid.substr(1)},
        {"= first", "=AAA"},
        {"= second", "A=AA"},
        {"= third without = fourth", "AA=A"},
        {"odd number of symbols", Encode(std::string(1, static_cast<char>(KeyTable[5])))},
        {"symbol not in the table", foreign},
        {"too long for the service", ExpectedScramble(std::string(256, 'q'), g_milliseconds)},
    };
    Scrambler reader;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Unscramble(&reader, row.text.c_str()), nullptr);
    }
    EXPECT_EQ(Unscramble(&reader, nullptr), nullptr);
    EXPECT_STREQ(Unscramble(&reader, valid.c_str()), "ab");
}

}  // namespace
