/*
 * Checks the conversions between the single-byte code page and Unicode: the byte-to-code-point
 * table and its reverse, the strict UTF-8 reader that reports the first character it cannot
 * convert, and the round trip of every byte through UTF-8. Each test calls the conversion
 * functions directly and compares the results with literal byte strings.
 */
#include "gui/data/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp1252, Table) {
    EXPECT_EQ(Cp1252ToCodePoint(0x41), 0x41u);
    EXPECT_EQ(Cp1252ToCodePoint(0x80), 0x20ACu);
    // Byte 0x81 maps to the code point of the same value, so every byte has a table entry and the
    // round-trip loop below needs no exceptions.
    EXPECT_EQ(Cp1252ToCodePoint(0x81), 0x81u);
    EXPECT_EQ(Cp1252ToCodePoint(0x9F), 0x178u);
    EXPECT_EQ(Cp1252ToCodePoint(0xE4), 0xE4u);
    for (int byte = 0; byte < 256; ++byte) {
        unsigned char back = 0;
        EXPECT_TRUE(CodePointToCp1252(Cp1252ToCodePoint(static_cast<unsigned char>(byte)), &back));
        EXPECT_EQ(back, byte);
    }
    unsigned char byte = 0;
    // The reverse is not the identity: byte 0x80 already stands for U+20AC, so code point 0x80 has
    // no byte and the lookup returns false.
    EXPECT_FALSE(CodePointToCp1252(0x80, &byte));
    EXPECT_FALSE(CodePointToCp1252(0x3B1, &byte));
}

TEST(Utf8ToCp1252, ConvertsWhatTheCodePageHolds) {
    struct Row {
        const char* utf8;
        const char* cp1252;
    };
    const Row rows[] = {
        {"", ""},
        {"plain ascii 123", "plain ascii 123"},
        {"M\xC3\xBCller \xC3\x84\xC3\x96\xC3\x9C\xC3\x9F", "M\xFCller \xC4\xD6\xDC\xDF"},
        {"\xE2\x82\xAC 5", "\x80 5"},  // the euro sign lives at 80
        {"\xE2\x80\x9Equote\xE2\x80\x9C", "\x84quote\x93"},
        {"\xC5\xA0\xC5\xBD\xC5\xB8", "\x8A\x8E\x9F"},  // the letters among 80 to 9F
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8);
        std::string out, bad;
        // ASSERT ends the test at the first row that fails, so the comparisons after it never read
        // an unfilled out.
        ASSERT_TRUE(Utf8ToCp1252(row.utf8, &out, &bad));
        EXPECT_EQ(out, row.cp1252);
        EXPECT_EQ(Cp1252ToUtf8(out), row.utf8);
    }
}

TEST(Utf8ToCp1252, RefusesWhatItCannotHold) {
    struct Row {
        std::string utf8;
        const char* bad;  // "" for malformed text
    };
    const Row rows[] = {
        {"check \xE2\x9C\x93", "\xE2\x9C\x93"},          // U+2713 is not in the code page
        {"\xC4\x8D", "\xC4\x8D"},                        // c with caron
        {"\xF0\x9F\x98\x80 smile", "\xF0\x9F\x98\x80"},  // beyond the basic plane
        {"\xFF", ""},                                    // no UTF-8 byte
        {"\xC3", ""},                                    // cut short
        {"\xC3\x28", ""},                                // no continuation
        {"\xC0\xAF", ""},                                // overlong
        {"\xE0\x80\xAF", ""},                            // overlong
        {"\xED\xA0\x80", ""},                            // a surrogate
        {"\xF4\x90\x80\x80", ""},                        // above U+10FFFF
        {std::string("a\0b", 3), nullptr},               // fine: NUL is a character
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8);
        std::string out, bad = "unchanged";
        const bool ok = Utf8ToCp1252(row.utf8, &out, &bad);
        // A null bad marks the row that must succeed; there bad is not compared.
        if (row.bad == nullptr) {
            EXPECT_TRUE(ok);
            continue;
        }
        EXPECT_FALSE(ok);
        // For malformed text the expected bad is empty, so bad must be overwritten and not left at
        // "unchanged"; for an unmappable character it holds that character's UTF-8 bytes.
        EXPECT_EQ(bad, row.bad);
    }
}

TEST(Cp1252ToUtf8, EveryByteHasItsCharacter) {
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string one(1, static_cast<char>(b));
        // Each byte goes to UTF-8 and back through the strict reader, so Cp1252ToUtf8 must produce
        // only text the reader accepts.
        std::string back, bad;
        ASSERT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(one), &back, &bad));
        EXPECT_EQ(back, one);
    }
}

}  // namespace
