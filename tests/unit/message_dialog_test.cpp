/*
 * Tests the message dialog helpers. SplitDialogLines breaks text at backslashes and wraps lines
 * past 80 characters, DialogTitle shortens captions, and MessageDialog formats its text into a
 * DialogRequest and hands it to a DialogHost. DialogSizeFor, DialogAreasFor and DialogHitTest lay
 * out the box and find what a point hits. RecordingHost stands in for the display: it keeps each
 * request and writes a preset answer into it.
 */
#include "gui/shell/message_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each backslash ends a line. Two in a row give an empty line, a trailing one adds no line, a
// leading one gives an empty first line, and empty text gives no lines.
TEST(SplitDialogLines, BackslashesAndWrapping) {
    const std::string word80(80, 'w');
    // The text is 78 + 1 + 6 + 1 + 14 = 100 characters long.
    const std::string hundred = std::string(78, 'a') + " " + "bcdefg" + " " + std::string(14, 'h');
    struct Row {
        std::string text;
        Lines expected;
    } rows[] = {
        {"a\\b", {"a", "b"}},
        {"a\\\\b", {"a", "", "b"}},
        {"a\\", {"a"}},
        {"\\a", {"", "a"}},
        {"", {}},
        {"short text", {"short text"}},
        // The 81st character lies inside "bcdefg": the first line runs to the end of that word.
        {hundred, {std::string(78, 'a') + " bcdefg", std::string(14, 'h')}},
        // A backslash after more than 80 characters keeps them on one line.
        {word80 + " more words\\end", {word80 + " more words", "end"}},
        // Only the text after the last backslash is wrapped; a trailing space is dropped.
        {"x\\" + word80 + "yy zz", {"x", word80 + "yy", "zz"}},
        {word80 + " ", {word80}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SplitDialogLines(row.text.c_str()), row.expected);
    }
}

TEST(SplitDialogLines, WelcomeNoticeBreaksAtItsBackslash) {
    // The literal is split after \xFC because a hex escape consumes every hex digit that follows
    // it, and "ber" starts with the hex digit b. The second line is exactly 81 characters: its
    // 81st is the last letter of a word, so the break falls at the space after it.
    const Lines lines = SplitDialogLines(
        "Sie haben den 'Vorlanek RevEve Updater' zum ersten mal gestartet.\\Schliessen Sie "
        "dieses Fenster und lesen Sie unbedingt die Hilfe zur Konfiguration des Programms. Die "
        "Hilfe erreichen Sie \xFC"
        "ber das Fragezeichen oben im Rand.");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Sie haben den 'Vorlanek RevEve Updater' zum ersten mal gestartet.");
    EXPECT_EQ(lines[1],
              "Schliessen Sie dieses Fenster und lesen Sie unbedingt die Hilfe zur Konfiguration");
    EXPECT_EQ(lines[2],
              "des Programms. Die Hilfe erreichen Sie \xFC"
              "ber das Fragezeichen oben im Rand.");
}

// A non-empty caption of up to 35 characters gets one trailing space. A longer one is cut to 35
// characters followed by " ...". An empty caption stays empty.
TEST(DialogTitle, CutAt35Characters) {
    const std::string forty(40, 'c');
    struct Row {
        std::string caption, expected;
    } rows[] = {
        {"", ""},
        {"Fehler", "Fehler "},
        {std::string(35, 'c'), std::string(35, 'c') + " "},
        {std::string(36, 'c'), std::string(35, 'c') + " ..."},
        {forty, std::string(35, 'c') + " ..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(DialogTitle(row.caption.c_str()), row.expected);
    }
}

// The request is copied before the answer is written into it, so the stored copy shows the result
// MessageDialog set before the call.
class RecordingHost : public DialogHost {
  public:
    void ShowDialog(DialogRequest& request) override {
        shown.push_back(request);
        request.result = answer;
    }
    std::vector<DialogRequest> shown;
    int32_t answer = 0;
};

// A null or empty caption becomes "Hinweis", and longer captions are cut to 63 characters. Only
// the Question kind sets question to 1; any other value, such as 7, gives 0. The owner is passed
// through unchanged, the text is formatted printf-style, and the return value is the host's
// answer.
TEST(MessageDialog, RequestCaptionKindAndResult) {
    const std::string long_caption(70, 'k');
    struct Row {
        const char* caption;
        int kind;
        int32_t answer;
        std::string expected_caption;
        int32_t expected_question;
        int expected_result;
    } rows[] = {
        {nullptr, Notice, 0, "Hinweis", 0, 0},
        {"", Question, 1, "Hinweis", 1, 1},
        {"Fehler", Question, 0, "Fehler", 1, 0},
        {"Error", 7, 1, "Error", 0, 1},
        {long_caption.c_str(), Notice, 0, std::string(63, 'k'), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected_caption + " kind " + std::to_string(row.kind));
        RecordingHost host;
        host.answer = row.answer;
        EXPECT_EQ(MessageDialog(host, 42, row.kind, row.caption, "Code %u", 1053u),
                  row.expected_result);
        ASSERT_EQ(host.shown.size(), 1u);
        const DialogRequest& r = host.shown[0];
        EXPECT_EQ(r.caption, row.expected_caption);
        EXPECT_EQ(r.question, row.expected_question);
        EXPECT_EQ(r.owner, 42u);
        EXPECT_STREQ(r.text, "Code 1053");
        EXPECT_EQ(r.result, 0) << "the request starts with result 0";
    }
}

TEST(MessageDialog, EmptyTextShowsNothing) {
    RecordingHost host;
    host.answer = 1;
    // An empty formatted text shows no dialog and returns 0, even though the host would have
    // answered 1.
    EXPECT_EQ(MessageDialog(host, 1, Question, "x", "%s", ""), 0);
    EXPECT_TRUE(host.shown.empty());
}

TEST(MessageDialog, TextIsCutTo511Characters) {
    RecordingHost host;
    const std::string text(600, 't');
    // 600 characters go in and 511 come out.
    MessageDialog(host, 1, Notice, nullptr, "%s", text.c_str());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(std::strlen(host.shown[0].text), 511u);
}

// From the rows: the width is the wider of 290 and the widest line plus 20 (so 271 gives 291 and
// 500 gives 520). The height is 42, plus 20 per line, plus 25 for a Question (3 lines give 42 + 60
// + 25 = 127). The size as shown is 8 pixels taller.
TEST(DialogLayout, SizeAndAreas) {
    struct Row {
        std::vector<int> widths;
        bool question;
        int width, height;
    } rows[] = {
        {{100, 200}, false, 290, 82},  // shown 290 by 90
        {{100, 200}, true, 290, 107},  // shown 290 by 115
        {{270}, false, 290, 62},           {{271, 50}, false, 291, 82},
        {{400, 500, 100}, true, 520, 127}, {{}, false, 290, 42},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        const DialogSize size = DialogSizeFor(row.widths, row.question);
        EXPECT_EQ(size.width, row.width);
        EXPECT_EQ(size.height, row.height);
    }
    // The two-line Question: 290 by 115 when shown, "Ja" at (72, 89), "Nein" at (186, 89).
    const DialogAreas a = DialogAreasFor(290, 115);
    EXPECT_EQ(a.yes.left, 72);
    EXPECT_EQ(a.yes.top, 89);
    EXPECT_EQ(a.yes.right, 87);
    EXPECT_EQ(a.yes.bottom, 105);
    EXPECT_EQ(a.no.left, 186);
    EXPECT_EQ(a.no.top, 89);
    EXPECT_EQ(a.no.right, 216);
    EXPECT_EQ(a.close.left, 267);
    EXPECT_EQ(a.close.top, 10);
    EXPECT_EQ(a.close.right, 280);
    EXPECT_EQ(a.close.bottom, 20);
}

// Right and bottom edges are excluded from a hit. For example, x 87 misses the Yes area, y 105
// misses it, and x 280 misses the close area.
TEST(DialogLayout, HitTest) {
    const DialogAreas a = DialogAreasFor(290, 115);
    struct Row {
        int x, y;
        DialogHit hit;
    } rows[] = {
        {72, 89, DialogHit::kYes},   {86, 104, DialogHit::kYes},   {87, 95, DialogHit::kNone},
        {71, 95, DialogHit::kNone},  {186, 89, DialogHit::kNo},    {215, 104, DialogHit::kNo},
        {216, 95, DialogHit::kNone}, {267, 10, DialogHit::kClose}, {279, 19, DialogHit::kClose},
        {280, 15, DialogHit::kNone}, {150, 50, DialogHit::kNone},  {72, 105, DialogHit::kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        EXPECT_EQ(DialogHitTest(a, row.x, row.y), row.hit);
    }
}

}  // namespace
