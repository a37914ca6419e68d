/*
 * Tests the formatter of printf-like conversions: each conversion letter with its optional width,
 * the byte-size conversions with dotted thousands, truncation at the buffer capacity, and the time
 * stamp drawn from a replaceable local-time source. Table rows hand their arguments as a FormatArg
 * vector to FormatList; the direct checks call Format with plain arguments.
 */
#include "common/text/format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Row {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

// Each expansion also checks that the returned count equals the text's length, so the output is
// NUL-terminated inside the 256 bytes.
std::string Expand(const char* format, const std::vector<FormatArg>& args) {
    char out[256];
    const size_t n = FormatList(out, sizeof(out), format, FormatArgList{args.data(), args.size()});
    EXPECT_EQ(n, std::strlen(out)) << format;
    return std::string(out, n);
}

TEST(Format, Conversions) {
    const char abcdef[] = "abcdef";
    const unsigned char raw[] = {'x', 0, 'y'};
    const std::vector<Row> rows = {
        {"plain text", {}, "plain text"},
        {"%x%x", {32u, 1u}, "2001"},
        {"%x", {5u}, "05"},
        {"%4x", {255u}, "00FF"},
        {"%4x", {0x12345u}, "2345"},
        {"%.x", {0xABu}, "AB"},
        {"%16x", {0xDEADBEEFu}, "00000000DEADBEEF"},
        {"[%17x]", {1u}, "[]"},
        {"%X", {0u}, "00"},
        {"%X", {0x1A2u}, "01A2"},
        {"%X", {0xABCDu}, "ABCD"},
        {"%X", {0x80000000u}, "80000000"},
        {"%d", {0x0100A8C0u}, "192.168.0.1"},
        {"%d", {0u}, "0.0.0.0"},
        {"%2w.%2w.%w", {7, 3, 2021}, "07.03.2021"},
        {"%w", {0x12345u}, "9029"},
        {"%l", {0u}, "0"},
        {"%5l", {42u}, "00042"},
        {"%u", {4294967295u}, "4294967295"},
        {"%l", {-1}, "4294967295"},
        {"%40l", {7u}, "000000000000007"},
        {"%3s", {abcdef}, "abc"},
        {"%s", {nullptr}, ""},
        {"<%s>", {abcdef}, "<abcdef>"},
        {"%a", {CountedText{"counted"}}, "counted"},
        {"%2a", {CountedText{"counted"}}, "co"},
        {"%a", {CountedText{nullptr}}, ""},
        {"%t", {"a\r\nb"}, "a  b"},
        {"%c%c", {'o', 'k'}, "ok"},
        {"%m", {raw}, ""},
        {"%i", {18446744073709551615ull}, "18446744073709551615"},
        {"%8U", {12345ull}, "00012345"},
        {"100%", {}, "100%"},
        {"%%", {}, "%%"},
        {"%q%l", {9u}, "%q9"},
        {"%5q", {}, "%5q"},
        {"%.5s", {abcdef}, "%.5s"},
        {"%l %l", {1u}, "1 0"},      // a missing argument reads as 0
        {"%s|%l", {5u, "x"}, "|0"},  // arguments of the wrong kind read as empty / 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(Expand(row.format, row.args), row.expected);
    }
    char out[8];
    // With a width, %m copies that many raw bytes, NUL included; without one it copies nothing.
    EXPECT_EQ(Format(out, sizeof(out), "%3m", raw), 3u);  // raw bytes, NUL included
    EXPECT_EQ(std::string(out, 3), std::string("x\0y", 3));
}

TEST(Format, SizeConversions) {
    // 1234567 splits into the groups 1, 234, 567: the plain form shows the first group and the
    // next three digits with the unit of the first group, width 1 the full number, width 2 adds
    // "Bytes" and the unit, and width 3 the unit alone.
    const std::vector<Row> rows = {
        {"%F", {1234567ull}, "1.234 MB"},
        {"%2F", {1234567ull}, "1.234.567 Bytes(MB)"},
        {"%1F", {1234567ull}, "1.234.567"},
        {"%3F", {1234567ull}, "1.234.567 MB"},
        {"%F", {999ull}, "999 Bytes"},
        {"%2F", {999ull}, "999 Bytes"},
        {"%F", {12345ull}, "12.345 KB"},
        {"%F", {1000ull}, "1.000 KB"},
        {"%I", {1234567890ull}, "1.234 GB"},
        {"%F", {1234567890123ull}, "1.234 TB"},
        {"%2F", {1234567890123ull}, "1.234.567.890.123 Bytes(TB)"},
        {"%F", {1234567890123456ull}, "1.234 Bytes"},
        {"%2F", {1234567890123456ull}, "1.234.567.890.123.456 Bytes"},
        {"%L", {1234567u}, "1.234 MB"},
        {"%F", {0ull}, "0 Bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(Expand(row.format, row.args), row.expected);
    }
}

TEST(Format, NeverWritesPastCapacity) {
    char out[8];
    std::memset(out, '#', sizeof(out));
    // Capacity 5 leaves four characters and the terminator, "abcd", and byte 5 keeps its '#'.
    EXPECT_EQ(Format(out, 5, "%s-%l", "abcdef", 12345u), 4u);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(out[5], '#');

    EXPECT_EQ(Format(out, 1, "anything"), 0u);
    EXPECT_EQ(out[0], '\0');
    // out[0] is still the '\0' left by the call before, which shows that capacity 0 wrote nothing.
    EXPECT_EQ(Format(out, 0, "anything"), 0u);  // nothing at all is written
    EXPECT_EQ(out[0], '\0');
}

LocalTime FixedTime() { return LocalTime{2026, 12, 7, 3, 17, 42}; }

TEST(Format, TimeStampUsesTheLocalTimeSource) {
    // The source stays in force until it is reset; resetting it to nullptr returns to the system
    // clock, so later tests see the real time again.
    SetLocalTimeSource(&FixedTime);
    char out[32];
    EXPECT_EQ(FormatTimeStamp(out, sizeof(out)), 19u);
    EXPECT_STREQ(out, "07.12.2026 03:17:42");
    SetLocalTimeSource(nullptr);
    EXPECT_EQ(FormatTimeStamp(out, sizeof(out)), 19u);  // the system clock
}

}  // namespace
