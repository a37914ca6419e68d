/*
 * Drives the window's status display with messages that take the full path a real one does: built,
 * hex-encoded, parsed, then shown onto a fake screen. The tests pin down how long the list guard
 * waits, the image chosen for each result, and what each kind does to the status line, to the
 * error line and to the one account item whose name matches the key. They also check how the
 * hand-over queues changes behind tokens until the window thread applies them, in order and
 * bounded in number.
 */
#include "gui/data/status_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "fakes/fake_status_screen.h"

namespace {

const std::string kUnknown =
    "Ein unbekannter Status wurde \xFC"
    "bergeben";
const std::string kNoInfo = "Es sind noch keine Informationen verf\xFCgbar";

// A message as it arrives: built by the service's own code, encoded and read back.
void Receive(ReceivedStatus* out, uint32_t kind, uint32_t result, const char* key,
             const char* text) {
    // ASSERT failures return only from this helper, so the calling test carries on with the
    // message as it stands.
    uint8_t message[kStatusBufferSize];
    // The text goes in as the argument to "%s" rather than as the format itself, so a percent sign
    // in test text prints as it is; a null text is built with no format at all.
    size_t length = text != nullptr
                        ? BuildStatusMessage(message, MakeStatusCode(kind, result), key, "%s", text)
                        : BuildStatusMessage(message, MakeStatusCode(kind, result), key, nullptr);
    ASSERT_NE(0u, length);
    char hex[kStatusBufferSize];
    size_t digits = HexEncode(message, length, hex, sizeof(hex));
    ASSERT_TRUE(ParseStatusMessage(hex, digits, out));
}

// Shows a message as the pipe thread does, its change applied at once.
void Show(FakeStatusScreen* screen, const ReceivedStatus& message, bool shuttingDown = false) {
    // The flag is local, so the shutdown state is fixed for this one message; the hand-over gets
    // only the screen and the flag, unlike the fixture below, which also passes a post callback.
    std::atomic<bool> flag{shuttingDown};
    StatusHandOver display(screen, &flag);
    PipeServerContext context;
    context.display = &display;
    context.shuttingDown = &flag;
    ShowStatusMessage(context, message);
}

TEST(PlainListGuard, TakesStatusEventWithPlainWaitsUntilShutdown) {
    struct Row {
        bool refuse, shuttingDown, taken;
        int attempts;
    };
    // Each row gives whether the fake event refuses, whether shutdown has already begun, and the
    // expected result and number of wait attempts for one Acquire with the full timeout.
    const Row rows[] = {
        {false, false, true, 1},
        {true, false, false, 500},  // 5000 ms in attempts of 10 ms
        {false, true, false, 0},    // shutdown has begun: no attempt at all
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attempts);
        FakeListGuardEvent event;
        event.refuse = row.refuse;
        std::atomic<bool> shuttingDown{row.shuttingDown};
        PlainListGuard guard(&event, &shuttingDown);
        EXPECT_EQ(row.taken, guard.Acquire(kListGuardTimeoutMs));
        EXPECT_EQ(row.attempts, event.attempts);
        if (row.taken) {
            EXPECT_EQ(kListGuardAttemptWait, event.lastWait);
            // A hundredth of the timeout keeps this refusal short; a held guard must not be taken
            // again, not even through the same object.
            EXPECT_FALSE(guard.Acquire(kListGuardTimeoutMs / 100));  // held: nobody else gets it
            guard.Release();
            EXPECT_FALSE(event.held);
        }
    }
}

TEST(StatusDisplay, ImageIndexByResultCode) {
    struct Row {
        uint32_t result;
        int image;
    };
    // Results 200 and 204 give image 7, 205 gives 9, and 401, 409 to 412, 503 and 550 give 10;
    // every other listed value, including 0, 230, 400 and 500, gives 8.
    const Row rows[] = {{200, 7},  {204, 7},  {205, 9},  {401, 10}, {409, 10}, {410, 10}, {411, 10},
                        {412, 10}, {503, 10}, {550, 10}, {0, 8},    {230, 8},  {400, 8},  {500, 8}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.result);
        EXPECT_EQ(row.image, StatusImageIndex(row.result));
    }
}

TEST(StatusDisplay, MessagesByKind) {
    struct Row {
        const char* what;
        uint32_t kind, result;
        const char* key;
        const char* text;
        std::string statusLine;  // "prev" when unchanged
        bool errorLine;
        int item;  // the item changed, -1 for none
        int image;
        std::string itemText;
    };
    // k is the name of item 0 of the three items set up for each row below; rows with other keys
    // test how names are matched.
    const char* k = "home.example.org";
    // Reading the rows: the error kinds 28 and 17 only light the error line, even when they carry
    // a key, while 11 also sets the status line and the item. Kinds 12, 25, 26 and 30 set only the
    // status line, and 14 and 15 put fixed words on it. Kinds 200 and 204 leave it alone and give
    // the item image 7. Kind 230, the refusals and the unknown kinds set both. Unknown kind 205
    // gives its item image 10, although StatusImageIndex(205) is 9.
    const Row rows[] = {
        {"started", 27, 0, nullptr, nullptr, "prev", false, -1, 0, ""},
        {"error", 28, 0, nullptr, nullptr, "prev", true, -1, 0, ""},
        {"worker failed", 17, 0, nullptr, nullptr, "prev", true, -1, 0, ""},
        {"error with a key", 28, 0, k, "x", "prev", true, -1, 0, ""},
        {"connect failed", 11, 0, k, "Connect to u.example failed", "Connect to u.example failed",
         true, 0, 8, "Connect to u.example failed"},
        {"connecting", 12, 0, k, "Connect to u ...", "Connect to u ...", false, -1, 0, ""},
        {"connected", 13, 0, k, "Connect to u success", "Connect to u success", false, -1, 0, ""},
        {"no answer", 14, 0, k, "u.example", "No Data received from Update Server", false, 0, 8,
         "u.example"},
        {"pass done", 15, 0, k, nullptr, "Wait for the next message of the service ...", false, -1,
         0, ""},
        {"check ip", 25, 0, nullptr, "Check IP a ...", "Check IP a ...", false, -1, 0, ""},
        {"check ip success", 26, 0, k, "Check IP a success", "Check IP a success", false, -1, 0,
         ""},
        {"check ip fail", 30, 0, k, "Check IP a fail", "Check IP a fail", false, -1, 0, ""},
        {"success", 200, 200, k, "200 - ok\\IP: 1.2.3.4", "prev", false, 0, 7,
         "200 - ok\\IP: 1.2.3.4"},
        {"no change", 204, 204, k, "204 - same", "prev", false, 0, 7, "204 - same"},
        {"update due", 230, 0, k, "Update a ...", "Update a ...", false, 0, 8, "Update a ..."},
        {"refused", 401, 401, k, "401 - bad auth", "401 - bad auth", false, 0, 10,
         "401 - bad auth"},
        {"409", 409, 409, k, "t409", "t409", false, 0, 10, "t409"},
        {"412", 412, 412, k, "t412", "t412", false, 0, 10, "t412"},
        {"busy", 503, 503, k, "t503", "t503", false, 0, 10, "t503"},
        {"other answer", 550, 550, k, "t550", "t550", false, 0, 10, "t550"},
        {"unknown kind 0", 0, 0, k, "t0", kUnknown, false, 0, 10, "t0"},
        {"unknown kind 205", 205, 205, k, "t205", kUnknown, false, 0, 10, "t205"},
        {"longer name", 200, 200, "sub.home.example.org", "t", "prev", false, 2, 7, "t"},
        {"the IPv6 account", 401, 401, "+home.example.org", "t", "t", false, 1, 10, "t"},
        {"a name of no item", 200, 200, "other.example.org", "t", "prev", false, -1, 0, ""},
        {"no name", 401, 401, nullptr, "t", "t", false, -1, 0, ""},
        {"no text", 200, 200, k, nullptr, "prev", false, 0, 7, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeStatusScreen screen;
        screen.statusLine = "prev";
        // The names differ only by a leading "+" or an extra label, so matching is on the whole
        // name: "sub.home.example.org" changes item 2 alone and "other.example.org" changes none.
        screen.items = {{"home.example.org"}, {"+home.example.org"}, {"sub.home.example.org"}};
        ReceivedStatus message;
        Receive(&message, row.kind, row.result, row.key, row.text);
        Show(&screen, message);

        EXPECT_EQ(row.statusLine, screen.statusLine);
        EXPECT_EQ(row.errorLine, screen.messageError);
        // Rows without an error expect the message line to read "..."; an error row expects
        // kStatusErrorLine together with the error flag.
        EXPECT_EQ(row.errorLine ? kStatusErrorLine : "...", screen.messageLine);
        // One item change is expected when a row names an item and none otherwise, so no row may
        // touch two items.
        EXPECT_EQ(row.item < 0 ? 0 : 1, screen.itemChanges);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const FakeStatusScreen::Entry& item = screen.items[i];
            // Every item other than the row's own must still show image 8 and kNoInfo, the values
            // expected before any message arrives.
            EXPECT_EQ(i == row.item ? row.image : 8, item.image);
            EXPECT_EQ(i == row.item ? row.itemText : kNoInfo, item.text);
        }
    }
}

TEST(StatusDisplay, OnlyTheFirstItemWithTheNameChanges) {
    FakeStatusScreen screen;
    screen.items = {{"a.example.org"}, {"a.example.org"}};
    ReceivedStatus message;
    Receive(&message, 200, 200, "a.example.org", "t");
    Show(&screen, message);
    // The second item has the same name but keeps image 8: the walk stops at the first match.
    EXPECT_EQ(7, screen.items[0].image);
    EXPECT_EQ(8, screen.items[1].image);
}

TEST(StatusDisplay, ShutdownStopsTheListWalk) {
    FakeStatusScreen screen;
    screen.items = {{"a.example.org"}};
    ReceivedStatus message;
    Receive(&message, 401, 401, "a.example.org", "t");
    // With shutdown already begun, the status line is still set but no item is touched.
    Show(&screen, message, true);
    EXPECT_EQ("t", screen.statusLine);
    EXPECT_EQ(0, screen.itemChanges);
}

// The hand-over to the window thread: what the pipe thread hands over waits until the window
// applies its token; tokens that are not kept change nothing.
class StatusHandOverTest : public ::testing::Test {
  protected:
    // Two items, so that two changes can land on different rows.
    StatusHandOverTest() { screen.items = {{"a.example.org"}, {"b.example.org"}}; }

    // Sets both the status line and the named item's text to the same words, so screen.statusLines
    // records every applied change in order.
    StatusChange ItemChange(const char* key, const char* text) {
        StatusChange change;
        change.setStatusLine = true;
        change.statusLine = text;
        change.itemKey = key;
        change.itemImage = 7;
        change.itemText = text;
        return change;
    }

    std::atomic<bool> shuttingDown{false};
    FakeStatusScreen screen;
    std::vector<uint32_t> posted;
    bool postFails = false;
    // The callback stands in for posting a token to the window: it records each token, or returns
    // false while postFails is set.
    StatusHandOver handOver{&screen, &shuttingDown, [this](uint32_t token) {
                                if (postFails) return false;
                                posted.push_back(token);
                                return true;
                            }};
};

TEST_F(StatusHandOverTest, ChangesWaitForTheirTokenAndComeInOrder) {
    handOver.HandOver(ItemChange("a.example.org", "first"));
    handOver.HandOver(ItemChange("b.example.org", "second"));
    handOver.SetStatusLine("third");
    // Three hand-overs post three tokens, but nothing reaches the screen before Apply: there is no
    // item change, and the status line is still the one the fake started with.
    ASSERT_EQ(3u, posted.size());
    EXPECT_EQ(3u, handOver.Kept());
    EXPECT_EQ(0, screen.itemChanges);
    EXPECT_EQ("Server stopped", screen.statusLine);

    // A later token brings the earlier changes along, in order.
    EXPECT_TRUE(handOver.Apply(posted[1]));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), screen.statusLines);
    EXPECT_EQ("first", screen.items[0].text);
    EXPECT_EQ("second", screen.items[1].text);
    // Their tokens are spent; the last one still applies.
    EXPECT_FALSE(handOver.Apply(posted[0]));
    EXPECT_FALSE(handOver.Apply(posted[1]));
    EXPECT_TRUE(handOver.Apply(posted[2]));
    EXPECT_EQ("third", screen.statusLine);
    EXPECT_EQ(0u, handOver.Kept());
}

TEST_F(StatusHandOverTest, TokensThatAreNotKeptChangeNothing) {
    handOver.HandOver(ItemChange("a.example.org", "kept"));
    ASSERT_EQ(1u, posted.size());
    // Zero, the value one past the kept token, the all-ones value and an arbitrary value are all
    // refused, because none of them is the kept token.
    for (uint32_t junk : {0u, posted[0] + 1, 0xFFFFFFFFu, 0x12345678u}) {
        SCOPED_TRACE(junk);
        EXPECT_FALSE(handOver.Apply(junk));
    }
    EXPECT_EQ(0, screen.itemChanges);
    // Refused tokens leave the kept change waiting, and the real token still applies it
    // afterwards.
    EXPECT_EQ(1u, handOver.Kept());
    EXPECT_TRUE(handOver.Apply(posted[0]));
    EXPECT_EQ("kept", screen.items[0].text);
}

TEST_F(StatusHandOverTest, AChangeThatCannotBePostedIsDropped) {
    postFails = true;
    // When the post fails, the change is not kept at all, so no later token can bring it back.
    handOver.HandOver(ItemChange("a.example.org", "lost"));
    EXPECT_EQ(0u, handOver.Kept());
    postFails = false;
    handOver.HandOver(ItemChange("a.example.org", "shown"));
    ASSERT_EQ(1u, posted.size());
    EXPECT_TRUE(handOver.Apply(posted[0]));
    // Only the second change reaches the screen.
    EXPECT_EQ((std::vector<std::string>{"shown"}), screen.statusLines);
}

TEST_F(StatusHandOverTest, AWindowThatNeverAppliesKeepsOnlyTheNewestChanges) {
    // Each of the kStatusHandOverMax + 10 changes carries its index as its text, so the survivors
    // can be read off the screen.
    for (size_t i = 0; i < kStatusHandOverMax + 10; ++i) {
        handOver.HandOver(ItemChange("a.example.org", std::to_string(i).c_str()));
    }
    EXPECT_EQ(kStatusHandOverMax, handOver.Kept());
    // Changes 0 to 9 were pushed out by newer ones, so the token of change 9 no longer applies.
    EXPECT_FALSE(handOver.Apply(posted[9]));  // dropped
    // The newest token applies every kept change: kStatusHandOverMax lines from "10" up to
    // kStatusHandOverMax + 9, and the last of them stays on item 0.
    EXPECT_TRUE(handOver.Apply(posted.back()));
    EXPECT_EQ(kStatusHandOverMax, screen.statusLines.size());
    EXPECT_EQ("10", screen.statusLines.front());
    EXPECT_EQ(std::to_string(kStatusHandOverMax + 9), screen.items[0].text);
}

TEST_F(StatusHandOverTest, ShutdownBeforeTheWindowAppliesLeavesTheListAlone) {
    handOver.HandOver(ItemChange("a.example.org", "late"));
    // Shutdown begins after the hand-over but before the window applies it.
    shuttingDown = true;
    // Apply still succeeds and sets the status line; only the item list is left alone.
    EXPECT_TRUE(handOver.Apply(posted[0]));
    EXPECT_EQ("late", screen.statusLine);
    EXPECT_EQ(0, screen.itemChanges);
}

}  // namespace
