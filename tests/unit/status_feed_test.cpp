/*
 * Checks what the service keeps of the messages it sends so that it can replay them: for each
 * account, the last message that named it, then the message that last set the status line, and
 * after an error a keyless 28/0 at the end. Messages go in as built bytes. They come back as
 * descriptions read through the same hex-and-parse path the window uses, so a replay is compared
 * by its parsed content.
 */
#include "service/host/status_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/status/status_message.h"

namespace {

// Builds the bytes the way the service does; a null text is built with no format, so the message
// carries no text.
std::vector<uint8_t> Message(uint32_t kind, uint32_t result, const char* key, const char* text) {
    uint8_t bytes[kStatusBufferSize];
    const size_t length =
        text != nullptr
            ? BuildStatusMessage(bytes, MakeStatusCode(kind, result), key, "%s", text)
            : BuildStatusMessage(bytes, MakeStatusCode(kind, result), key, nullptr);
    return std::vector<uint8_t>(bytes, bytes + length);
}

// A message as "kind/result [key] text", to compare replays.
std::string Describe(const std::vector<uint8_t>& message) {
    char encoded[kStatusBufferSize];
    const size_t digits = HexEncode(message.data(), message.size(), encoded, sizeof(encoded));
    ReceivedStatus status;
    // A message the parser refuses shows as "(unreadable)", so a replay comparison fails visibly
    // instead of silently losing an entry.
    if (!ParseStatusMessage(encoded, digits, &status)) return "(unreadable)";
    std::string out = std::to_string(status.kind) + "/" + std::to_string(status.result);
    if (status.key != nullptr) out += std::string(" [") + status.key + "]";
    if (status.text != nullptr) out += std::string(" ") + status.text;
    return out;
}

std::vector<std::string> Replay(const StatusFeed& feed) {
    std::vector<std::string> out;
    for (const std::vector<uint8_t>& message : feed.Replay()) out.push_back(Describe(message));
    return out;
}

void Note(StatusFeed* feed, uint32_t kind, uint32_t result, const char* key, const char* text) {
    const std::vector<uint8_t> m = Message(kind, result, key, text);
    feed->Note(m.data(), m.size());
}

TEST(StatusFeed, NothingSaidNothingToReplay) {
    StatusFeed feed;
    EXPECT_TRUE(feed.Replay().empty());
    Note(&feed, 27, 0, nullptr, nullptr);  // the start shows nowhere
    EXPECT_TRUE(feed.Replay().empty());
}

TEST(StatusFeed, EachAccountsLastMessageThenTheStatusLine) {
    StatusFeed feed;
    Note(&feed, 27, 0, nullptr, nullptr);
    // The keyless check-IP messages (25 and 30) only move the status line and are overtaken by the
    // final 15; each keyed 230 is overtaken by its account's answer.
    Note(&feed, 25, 0, nullptr, "Check IP a.example ...");
    Note(&feed, 230, 0, "a.example", "Update a.example ...");
    Note(&feed, 200, 200, "a.example", "200 - ok\\IP: 1.2.3.4");
    Note(&feed, 25, 0, nullptr, "Check IP v6.example ...");
    Note(&feed, 30, 0, nullptr, "Check IP v6.example fail");
    Note(&feed, 230, 0, "+v6.example", "Update v6.example ...");
    Note(&feed, 401, 401, "+v6.example", "401 Benutzername oder Passwort falsch");
    Note(&feed, 15, 0, nullptr, nullptr);
    EXPECT_EQ(Replay(feed), (std::vector<std::string>{
                                "200/200 [a.example] 200 - ok\\IP: 1.2.3.4",
                                "401/401 [+v6.example] 401 Benutzername oder Passwort falsch",
                                "15/0",
                            }));
}

TEST(StatusFeed, AnErrorKeepsTheMessageLineRed) {
    const struct {
        uint32_t kind;
        const char* key;
    } rows[] = {{28, nullptr}, {17, nullptr}, {11, "a.example"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        StatusFeed feed;
        Note(&feed, row.kind, 0, row.key, row.key != nullptr ? "Connect to h failed" : nullptr);
        Note(&feed, 200, 200, "a.example", "200 - ok");  // the account's item moves on
        Note(&feed, 15, 0, nullptr, nullptr);
        const std::vector<std::string> replay = Replay(feed);
        ASSERT_FALSE(replay.empty());
        EXPECT_EQ(replay.front(), "200/200 [a.example] 200 - ok");
        EXPECT_EQ(replay.back(), "28/0");
    }
}

TEST(StatusFeed, StatusLineComesFromTheLastKindThatSetsIt) {
    StatusFeed feed;
    Note(&feed, 12, 0, nullptr, "Connect to h ...");
    Note(&feed, 204, 204, "a.example", "204 - keine IP");  // leaves the status line alone
    // The account's message comes before the status-line message.
    EXPECT_EQ(Replay(feed), (std::vector<std::string>{"204/204 [a.example] 204 - keine IP",
                                                      "12/0 Connect to h ..."}));
    Note(&feed, 0, 0, "a.example", "what?");  // an unknown kind sets it (and the item)
    EXPECT_EQ(Replay(feed),
              (std::vector<std::string>{"0/0 [a.example] what?", "0/0 [a.example] what?"}));
}

TEST(StatusFeed, BrokenMessagesAreIgnored) {
    StatusFeed feed;
    // Seven bytes, one short of the eight an empty message needs, and no closing "]".
    const uint8_t shortOne[] = {'[', 0x0F, 0, 0, 0, 0, 0};
    feed.Note(shortOne, sizeof(shortOne));
    // A null pointer with a nonzero length must be refused without reading.
    feed.Note(nullptr, 8);
    std::vector<uint8_t> longKey = Message(230, 0, "a.example", "Update a.example ...");
    // Byte 5 is the key length, and 200 exceeds the bytes present after the header.
    longKey[5] = 200;  // a key longer than the message
    feed.Note(longKey.data(), longKey.size());
    EXPECT_EQ(feed.Replay().size(), 1u);  // only as the status line's message, no account
}

}  // namespace
