#include "service/engine/address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/format.h"

namespace {

// a lands in the lowest byte, the first in memory on a little-endian machine: V4(192, 168, 0, 1)
// is 0x0100A8C0.
uint32_t V4(int a, int b, int c, int d) {  // network byte order, as the functions return it
    return static_cast<uint32_t>(a | b << 8 | c << 16 | d << 24);
}

TEST(ExtractIpv4, Table) {
    struct Row {
        std::string text;
        uint32_t value;
        const char* copied;
    };
    const std::vector<Row> rows = {
        {"84.12.3.200", V4(84, 12, 3, 200), "84.12.3.200"},
        {"Current IP Address: 84.12.3.200\r\n", V4(84, 12, 3, 200), "84.12.3.200"},
        {"84.12.3.200\n", V4(84, 12, 3, 200), "84.12.3.200"},
        {"\t1.2.3.4:80", V4(1, 2, 3, 4), "1.2.3.4"},
        {"<b>84.12.3.200</b>", kNoIpv4, ""},     // after ">" and before "<"
        {"ip 84.12.3.200</body>", kNoIpv4, ""},  // "<" may not end an address
        {"ip=84.12.3.200", kNoIpv4, ""},
        {"1.2.3.4.5 6.7.8.9", V4(6, 7, 8, 9), "6.7.8.9"},
        {"123456789012 5.6.7.8", V4(5, 6, 7, 8), "5.6.7.8"},
        {"99999999999999999999.1.1.1 5.6.7.8", V4(5, 6, 7, 8), "5.6.7.8"},
        {"256.1.1.1 7.7.7.7", V4(7, 7, 7, 7), "7.7.7.7"},
        {"1.2.3 4.5.6.7", V4(4, 5, 6, 7), "4.5.6.7"},
        {"1..2.3 4.5.6.7", V4(4, 5, 6, 7), "4.5.6.7"},
        {"x1.2.3.4 y", kNoIpv4, ""},
        {"010.001.002.003", V4(10, 1, 2, 3), "010.001.002.003"},
        {"0000010.1.2.3 ", V4(10, 1, 2, 3), "0000010.1.2.3"},
        {"0000000010.1.2.3", V4(10, 1, 2, 3), ""},  // 16 characters: found, not copied
        {"", kNoIpv4, ""},
        {"no address here", kNoIpv4, ""},
        {"1.2.3.", kNoIpv4, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Prefilled so that rows which copy nothing prove the buffer is emptied; each row also
        // runs with a null buffer, which must give the same value.
        char out[kIpv4TextSize] = "junk";
        EXPECT_EQ(ExtractIpv4(row.text.c_str(), out), row.value);
        EXPECT_STREQ(out, row.copied);
        EXPECT_EQ(ExtractIpv4(row.text.c_str(), nullptr), row.value);
    }
}

TEST(ParseIpv4, Table) {
    struct Row {
        const char* text;
        uint32_t value;
    };
    // Each part must stay below 256, and "0000" is accepted while "00001" is not. Any one
    // non-digit separates parts. A single trailing separator is allowed after the fourth part, but
    // not a fifth part or a second separator.
    const std::vector<Row> rows = {
        {"192.168.001.010", V4(192, 168, 1, 10)},
        {"192.168.1.1.", V4(192, 168, 1, 1)},
        {"192.168.1.1", V4(192, 168, 1, 1)},
        {"0000.0.0.0", 0},
        {"1 2-3x4", V4(1, 2, 3, 4)},  // any single separator
        {"192.168.1", kNoIpv4},
        {"192.168.1.", kNoIpv4},
        {"192.168.1.1.5", kNoIpv4},
        {"192.168.1.1..", kNoIpv4},
        {"192.168.1.256", kNoIpv4},
        {"00001.1.1.1", kNoIpv4},
        {"1..2.3.4", kNoIpv4},
        {"", kNoIpv4},
        {"a.b.c.d", kNoIpv4},
        {"255.255.255.255", kNoIpv4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseIpv4(row.text, false), row.value);
    }
    EXPECT_EQ(ParseIpv4("192.168.1.10", true), 0xC0A8010Au);
}

TEST(FormatIpv4, WritesDottedDecimal) {
    char out[kIpv4TextSize];
    EXPECT_EQ(FormatIpv4(V4(192, 168, 0, 1), out, sizeof(out)), 11u);
    EXPECT_STREQ(out, "192.168.0.1");
    EXPECT_EQ(FormatIpv4(kNoIpv4, out, sizeof(out)), 15u);
    EXPECT_STREQ(out, "255.255.255.255");
}

TEST(Ipv6, ParseAndNormalizeTable) {
    struct Row {
        const char* text;
        const char* full;  // nullptr: invalid
    };
    // Accepted besides the plain forms: upper case, a numeric %zone, square brackets with or
    // without a :port after them, and a trailing dotted IPv4 for the last 32 bits. Refused: a lone
    // leading or trailing colon, a second "::", a group of five hex digits, nine groups, or a "::"
    // that would stand for no group at all.
    const std::vector<Row> rows = {
        {"2001:db8::1", "2001:0db8:0000:0000:0000:0000:0000:0001"},
        {"::", "0000:0000:0000:0000:0000:0000:0000:0000"},
        {"::1", "0000:0000:0000:0000:0000:0000:0000:0001"},
        {"fe80::", "fe80:0000:0000:0000:0000:0000:0000:0000"},
        {"FE80::ABCD:1%12", "fe80:0000:0000:0000:0000:0000:abcd:0001"},
        {"::ffff:192.168.0.1", "0000:0000:0000:0000:0000:ffff:c0a8:0001"},
        {"1:2:3:4:5:6:1.2.3.4", "0001:0002:0003:0004:0005:0006:0102:0304"},
        {"1:2:3:4:5:6:7:8", "0001:0002:0003:0004:0005:0006:0007:0008"},
        {"1:2:3:4:5:6:7::", "0001:0002:0003:0004:0005:0006:0007:0000"},
        {"[2001:db8::1]", "2001:0db8:0000:0000:0000:0000:0000:0001"},
        {"[2001:db8::1]:443", "2001:0db8:0000:0000:0000:0000:0000:0001"},
        {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:0db8:0000:0000:0000:0000:0000:0001"},
        {"", nullptr},
        {"1.2.3.4", nullptr},
        {"1:2:3:4:5:6:7", nullptr},
        {"1:2:3:4:5:6:7:8:9", nullptr},
        {"1:2:3:4:5:6:7:8::", nullptr},
        {"1::2::3", nullptr},
        {":1::2", nullptr},
        {"1::2:", nullptr},
        {"12345::1", nullptr},
        {"g::1", nullptr},
        {"::1.2.3", nullptr},
        {"::256.1.1.1", nullptr},
        {"::1.2.3.4:5", nullptr},
        {"fe80::1%", nullptr},
        {"fe80::1%x", nullptr},
        {"not an address", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        uint8_t bytes[16];
        const int parsed = ParseIpv6(row.text, bytes);
        char text[kAddressTextSize];
        // NormalizeIpv6 rewrites its buffer in place, so the row's text is copied into one first.
        Format(text, sizeof(text), "%s", row.text);
        const size_t n = NormalizeIpv6(text, sizeof(text));
        if (row.full == nullptr) {
            EXPECT_EQ(parsed, -1);
            EXPECT_EQ(n, 0u);
            EXPECT_STREQ(text, row.text);  // left as it was
        } else {
            EXPECT_EQ(parsed, 0);
            EXPECT_EQ(n, 39u);
            EXPECT_STREQ(text, row.full);
        }
    }
}

TEST(Ipv6, FormatNeedsFortyCharacters) {
    const uint8_t bytes[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xab, 0xcd};
    char out[kIpv6TextSize] = "unchanged";
    // The full form needs 39 characters plus the terminator; with 39 bytes of room nothing is
    // written and 0 comes back.
    EXPECT_EQ(FormatIpv6(bytes, out, 39), 0u);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(FormatIpv6(bytes, out, sizeof(out)), 39u);
    EXPECT_STREQ(out, "2001:0db8:0000:0000:0000:0000:0000:abcd");

    char small[39] = "2001:db8::1";
    // The same room rule holds for normalizing in place: the short text fits but its full form
    // would not, so the buffer keeps the short text.
    EXPECT_EQ(NormalizeIpv6(small, sizeof(small)), 0u);
    EXPECT_STREQ(small, "2001:db8::1");
}

}  // namespace
