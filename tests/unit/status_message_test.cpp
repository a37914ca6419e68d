/*
 * Checks the status message layout and its hex transport. A message is "[", the 32-bit code low
 * byte first, a key-length byte, a text-length byte, the key, a NUL only when both key and text
 * are present, the text, and "]". On the wire each byte becomes two hex digits. The builder cuts
 * long keys, drops an empty key and refuses messages over 505 bytes; the parser demands the frame,
 * a full header, lengths that fit the bytes present and at most 1023 bytes.
 */
#include "common/status/status_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Encode(const uint8_t* message, size_t length) {
    char hex[kStatusBufferSize];
    size_t n = HexEncode(message, length, hex, sizeof(hex));
    return std::string(hex, n);
}

TEST(StatusMessage, EmptyMessageIsEightBytesOnTheWire) {
    uint8_t message[kStatusBufferSize];
    size_t length = BuildStatusMessage(message, MakeStatusCode(kKindPassDone, 0), nullptr, nullptr);
    ASSERT_EQ(8u, length);
    std::string hex = Encode(message, length);
    // Traced: 5b is "[", 0f000000 is code 15 with its low byte first, then two zero length bytes,
    // then 5d for "]".
    EXPECT_EQ("5b0f00000000005d", hex);

    ReceivedStatus received;
    ASSERT_TRUE(ParseStatusMessage(hex.data(), hex.size(), &received));
    EXPECT_EQ(15u, received.kind);
    EXPECT_EQ(0u, received.result);
    EXPECT_EQ(nullptr, received.key);
    EXPECT_EQ(nullptr, received.text);
}

TEST(StatusMessage, KeyAndTextAreSeparatedByOneNul) {
    uint8_t message[kStatusBufferSize];
    size_t length = BuildStatusMessage(message, MakeStatusCode(200, 200), "home.example",
                                       "%s\\IP: %s", "200 - ok", "127.0.0.1");
    const std::string text = "200 - ok\\IP: 127.0.0.1";
    // 7 header bytes, 12 key bytes, the NUL, 22 text bytes and "]" make 43 in all.
    ASSERT_EQ(7 + 12 + 1 + text.size() + 1, length);
    EXPECT_EQ(12, message[5]);
    EXPECT_EQ(text.size(), message[6]);
    EXPECT_EQ(0, message[7 + 12]);
    EXPECT_EQ(']', message[length - 1]);

    std::string hex = Encode(message, length);
    ReceivedStatus received;
    ASSERT_TRUE(ParseStatusMessage(hex.data(), hex.size(), &received));
    // The receiver also splits the code back into kind and result.
    EXPECT_EQ(MakeStatusCode(200, 200), received.code);
    EXPECT_EQ(200u, received.kind);
    EXPECT_EQ(200u, received.result);
    EXPECT_STREQ("home.example", received.key);
    EXPECT_STREQ(text.c_str(), received.text);
}

TEST(StatusMessage, OneTextAloneHasNoSeparator) {
    uint8_t message[kStatusBufferSize];
    ReceivedStatus received;

    size_t length = BuildStatusMessage(message, kKindCheckIp, nullptr, "Check IP %s ...", "a.b");
    // 16 is the length of the formatted text; with no key there is no separator.
    ASSERT_EQ(7 + 16 + 1u, length);
    std::string hex = Encode(message, length);
    ASSERT_TRUE(ParseStatusMessage(hex.data(), hex.size(), &received));
    EXPECT_EQ(nullptr, received.key);
    EXPECT_STREQ("Check IP a.b ...", received.text);

    // An empty key is sent as no key; otherwise the receiver would lose the text.
    length = BuildStatusMessage(message, kKindCheckIp, "", "x");
    // 7 header bytes, "x" and "]".
    ASSERT_EQ(9u, length);
    hex = Encode(message, length);
    ASSERT_TRUE(ParseStatusMessage(hex.data(), hex.size(), &received));
    EXPECT_EQ(nullptr, received.key);
    EXPECT_STREQ("x", received.text);

    length = BuildStatusMessage(message, MakeStatusCode(401, 401), "key", nullptr);
    // 7 header bytes, 3 key bytes and "]": a key alone has no separator either.
    ASSERT_EQ(11u, length);
    hex = Encode(message, length);
    ASSERT_TRUE(ParseStatusMessage(hex.data(), hex.size(), &received));
    EXPECT_STREQ("key", received.key);
    EXPECT_EQ(nullptr, received.text);
}

TEST(StatusMessage, LongKeyIsCutTo254) {
    uint8_t message[kStatusBufferSize];
    std::string key(300, 'k');
    size_t length = BuildStatusMessage(message, kKindUpdateDue, key.c_str(), "Update %s ...", "d");
    // The 300-character key leaves 254 in the length byte, and the text after it still parses.
    EXPECT_EQ(254, message[5]);
    std::string hex = Encode(message, length);
    ReceivedStatus received;
    ASSERT_TRUE(ParseStatusMessage(hex.data(), hex.size(), &received));
    EXPECT_EQ(std::string(254, 'k'), received.key);
    EXPECT_STREQ("Update d ...", received.text);
}

TEST(StatusMessage, TextOf256CharactersReadsAsAbsent) {
    uint8_t message[kStatusBufferSize];
    std::string text(256, 't');
    size_t length = BuildStatusMessage(message, MakeStatusCode(550, 550), "k", "%s", text);
    // All 256 text bytes are still sent: 7 + key 1 + separator 1 + 256 + "]" = 266.
    ASSERT_EQ(7 + 1 + 1 + 256 + 1u, length);
    // The length byte reads 0, so the receiver reports no text even though the bytes follow.
    EXPECT_EQ(0, message[6]);
    std::string hex = Encode(message, length);
    ReceivedStatus received;
    ASSERT_TRUE(ParseStatusMessage(hex.data(), hex.size(), &received));
    EXPECT_STREQ("k", received.key);
    EXPECT_EQ(nullptr, received.text);
}

TEST(StatusMessage, MessagesAbove505BytesAreRefused) {
    uint8_t message[kStatusBufferSize];
    // 7 header bytes + text + "]": 497 characters give 505 bytes.
    EXPECT_EQ(505u, BuildStatusMessage(message, 1, nullptr, "%s", std::string(497, 'a')));
    // 498 characters would make 506 bytes, so the builder returns 0.
    EXPECT_EQ(0u, BuildStatusMessage(message, 1, nullptr, "%s", std::string(498, 'a')));
    // A text far beyond the buffer is cut while formatting, never written past it.
    EXPECT_EQ(0u, BuildStatusMessage(message, 1, "k", "%s", std::string(5000, 'a')));
}

TEST(StatusMessage, ReceiverRules) {
    struct Row {
        std::string hex;
        bool valid;
    };
    // In the long rows the zero length bytes ask for no key and no text, so only the size decides:
    // 1 + 1021 + 1 = 1023 bytes pass, and one more byte fails.
    const Row rows[] = {
        {"5b0f00000000005d", true},
        {"5B0F00000000005D", true},   // upper-case digits
        {"5b0f00000000005", false},   // odd number of digits
        {"5b0f0000000000zd", false},  // not a digit
        {"5c0f00000000005d", false},  // no "["
        {"5b0f00000000005e", false},  // no "]"
        {"", false},
        {"5b", false},
        {"5b5d", false},                                    // framed, but no header
        {"5b0f000000005d", false},                          // one header byte short
        {"5b" + std::string(2 * 1021, '0') + "5d", true},   // 1023 bytes
        {"5b" + std::string(2 * 1022, '0') + "5d", false},  // 1024 bytes
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hex.substr(0, 40));
        ReceivedStatus received;
        EXPECT_EQ(row.valid, ParseStatusMessage(row.hex.data(), row.hex.size(), &received));
    }
}

TEST(StatusMessage, LengthBytesPointingPastTheEndAreRefused) {
    struct Row {
        const char* hex;
        bool valid;
        const char* what;
    };
    // Header: "[", code 27, key length, text length; then the bytes before "]".
    const Row rows[] = {
        {"5b1b000000c8055d", false, "key of 200 and a text, nothing follows"},
        {"5b1b00000003006162635d", true, "key of 3, exactly there"},
        {"5b1b000000040061626335d", false, "odd digits"},
        {"5b1b00000004006162635d", false, "key of 4, 3 bytes there"},
        {"5b1b000000000378795d", false, "text of 3, 2 bytes there"},
        {"5b1b0000000003787a795d", true, "text of 3, exactly there"},
        {"5b1b0000000103610078795d", false, "key 1 and text 3: two text bytes there"},
        {"5b1b00000001026100787a5d", true, "key 1, separator, text 2"},
        {"5b1b000000010161005d", false, "key 1 and a text flag, but no text byte"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ReceivedStatus received;
        EXPECT_EQ(row.valid, ParseStatusMessage(row.hex, strlen(row.hex), &received));
    }
}

TEST(StatusMessage, HexEncodeNeedsRoomForEveryDigit) {
    const uint8_t data[] = {0x00, 0xAB, 0xFF};
    char out[7];
    // Three bytes need six digits plus a terminating NUL, so 7 chars suffice and 6 do not; the
    // digits come out in lower case.
    EXPECT_EQ(6u, HexEncode(data, 3, out, sizeof(out)));
    EXPECT_STREQ("00abff", out);
    // A buffer that is too small returns 0 and leaves an empty string.
    EXPECT_EQ(0u, HexEncode(data, 3, out, 6));
    EXPECT_STREQ("", out);
}

}  // namespace
