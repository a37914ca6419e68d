/*
 * Table tests for ReadLine. It copies the next non-blank line from a TextCursor's span into a
 * caller's buffer with a terminating NUL and returns its length, or 0 when no line can be given.
 * The rows cover trimming, line endings, comment lines, lines too long for the capacity, and text
 * cut short by a NUL. A second test checks that reading stops at the block end and that a too-long
 * line leaves the cursor where the call began.
 */
#include "common/text/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All lines ReadLine yields from text, with the given capacity and comment characters.
std::vector<std::string> Lines(const std::string& text, size_t capacity,
                               const char* comments = nullptr) {
    TextCursor cursor{text.data(), text.data() + text.size()};
    std::vector<std::string> lines;
    // The buffer is filled with '#' so that the check below proves ReadLine wrote the NUL at
    // buffer[n] itself.
    std::vector<char> buffer(capacity + 1, '#');
    // A return of 0 ends the loop. As the rows show, that happens at the end of the text and also
    // at a line too long for the capacity.
    for (size_t n; (n = ReadLine(&cursor, buffer.data(), capacity, comments)) != 0;) {
        EXPECT_EQ(buffer[n], '\0');
        lines.emplace_back(buffer.data(), n);
    }
    return lines;
}

using L = std::vector<std::string>;

TEST(ReadLine, Table) {
    struct Row {
        const char* name;
        std::string text;
        size_t capacity;
        const char* comments;
        L expected;
    };
    // Capacity counts the NUL: with capacity 10, nine characters fit and ten end reading. Comment
    // lines are skipped whatever their length, even after leading blanks. Only blanks at the end
    // of a line are trimmed, and tabs inside the line stay.
    const std::vector<Row> rows = {
        {"blank text", " \r\n\t \n\n  \t", 10, nullptr, {}},
        {"empty text", "", 10, nullptr, {}},
        {"nine characters fit capacity ten", "123456789\n", 10, nullptr, {"123456789"}},
        {"ten characters are too long", "1234567890\nnext\n", 10, nullptr, {}},
        {"too long at the end of the text", "1234567890", 10, nullptr, {}},
        {"too long stops later lines", "ok\n1234567890\nnext", 10, nullptr, {"ok"}},
        {"only trailing spaces go", "ab   \t   \nc", 20, nullptr, {"ab   \t", "c"}},
        {"leading white space goes", "  \t key=value\r\n", 20, nullptr, {"key=value"}},
        {"CR, LF and CR LF end lines", "a\rb\nc\r\nd", 20, nullptr, {"a", "b", "c", "d"}},
        {"last line without line end", "x\ny", 20, nullptr, {"x", "y"}},
        {"comment lines of any length",
         "<" + std::string(500, 'z') + "\n  <x\nAB\n<",
         10,
         "<",
         {"AB"}},
        {"no comment characters given", "<a\n", 10, nullptr, {"<a"}},
        {"a NUL ends the text", std::string("one\ntw\0o\nthree", 14), 20, nullptr, {"one", "tw"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Lines(row.text, row.capacity, row.comments), row.expected);
    }
}

TEST(ReadLine, StopsAtTheBlockEndAndLeavesTheCursorOnATooLongLine) {
    const std::string text = "abc\n0123456789";
    // The block ends two bytes in, so "ab" is returned as a line even though no line end follows
    // it.
    TextCursor cursor{text.data(), text.data() + 2};  // the block is only "ab"
    char buffer[16];
    EXPECT_EQ(ReadLine(&cursor, buffer, sizeof(buffer)), 2u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(ReadLine(&cursor, buffer, sizeof(buffer)), 0u);

    cursor = TextCursor{text.data() + 3, text.data() + text.size()};
    // The ten digits do not fit capacity 10. pos stays on the LF at offset 3, where the call
    // began, and does not move past that line end.
    EXPECT_EQ(ReadLine(&cursor, buffer, 10), 0u);
    EXPECT_EQ(cursor.pos, text.data() + 3);
}

}  // namespace
