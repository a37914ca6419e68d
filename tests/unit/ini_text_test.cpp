/*
 * Tests the INI text helpers. CheckIniText sorts a whole buffer into acceptable, UTF-16, holding a
 * NUL byte, or lacking a usable section header. ReadIniLine walks a cursor made by IniTextCursor
 * one line at a time, drops lines too long for its buffer, and reports when a dropped line was a
 * header. IniHeaderName pulls the name out of a bracketed line. Each row passes its label to
 * SCOPED_TRACE, so a failure names the case.
 */
#include "common/text/ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IniText, CheckIniText) {
    // The header is 2052 characters before CR LF, which the rows expect to be too long to read.
    // The rows that use it check that an unreadable header never counts as a section but does not
    // hide a later one.
    const std::string longHeader = "[" + std::string(2050, 'a') + "]\r\n";
    struct Row {
        const char* name;
        std::string text;
        IniTextProblem problem;
    };
    // The rows show these rules. Leading blanks and text after the closing bracket still leave a
    // section. A UTF-8 mark counts only at the very start. UTF-16 is recognised only by its mark;
    // without one it is caught as a NUL byte. A text with nothing but blanks passes.
    const std::vector<Row> rows = {
        {"empty (refused by the callers as missing)", "", IniTextProblem::kNone},
        {"a section", "[a]\r\n", IniTextProblem::kNone},
        {"a section after other lines", "k=1\r\n\r\n  [a]]\r\n", IniTextProblem::kNone},
        {"a UTF-8 mark before the section", "\xEF\xBB\xBF[a]\r\n", IniTextProblem::kNone},
        {"UTF-16 little-endian", std::string("\xFF\xFE[\0a\0]\0", 8), IniTextProblem::kUtf16},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0[\0a\0]", 8), IniTextProblem::kUtf16},
        {"a UTF-16 mark alone", "\xFF\xFE", IniTextProblem::kUtf16},
        {"UTF-16 without a mark", std::string("[\0a\0]\0", 6), IniTextProblem::kNulByte},
        {"one NUL at the end", std::string("[a]\r\n\0", 6), IniTextProblem::kNulByte},
        {"no header", "k=1\r\n[a\r\n", IniTextProblem::kNoSection},
        {"only an empty header", "[]\r\nk=1\r\n", IniTextProblem::kNoSection},
        {"only blanks (nothing to lose)", "\r\n \t", IniTextProblem::kNone},
        {"only a UTF-8 mark and blanks", "\xEF\xBB\xBF\r\n", IniTextProblem::kNone},
        {"a blank and a NUL", std::string(" \0", 2), IniTextProblem::kNulByte},
        {"a UTF-8 mark not at the start", "k\xEF\xBB\xBF[a]\r\n", IniTextProblem::kNoSection},
        {"only a header too long to read", longHeader + "k=1\r\n", IniTextProblem::kNoSection},
        {"a header after one too long", longHeader + "[b]\r\n", IniTextProblem::kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The size is passed explicitly because several texts hold NUL bytes, which a C-string
        // length would cut off.
        EXPECT_EQ(CheckIniText(row.text.data(), row.text.size()), row.problem);
    }
}

TEST(IniText, ReadIniLineSkipsOverlongLinesAndTellsOfSkippedHeaders) {
    // After the UTF-8 mark and "[a]", the text holds a 2046-character key line, a 2048-character
    // complete header, and a 2047-character header with no closing bracket. It ends with a
    // 2045-character line that has no line end. The expectation shows that lines of 2046 or more
    // characters are dropped, that only the complete header raises the flag, and that the last
    // line is still kept.
    const std::string text = "\xEF\xBB\xBF[a]\r\n" + std::string(2046, 'k') + "\r\nk=1\r\n[" +
                             std::string(2046, 'h') + "]\nj=2\n[" + std::string(2046, 'x') +
                             "\nlast=" + std::string(2040, 'v');
    TextCursor cursor = IniTextCursor(text.data(), text.size());
    char line[kIniLineCapacity + 2];
    std::vector<std::string> lines;
    // ReadIniLine only ever sets the flag, so the loop clears it after each line. That way a
    // report belongs only to the line returned right after the skipped header.
    for (bool skippedHeader = false; ReadIniLine(&cursor, line, &skippedHeader) != 0;) {
        lines.push_back((skippedHeader ? "after a header: " : "") + std::string(line));
        skippedHeader = false;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"[a]", "k=1", "after a header: j=2",
                                               "last=" + std::string(2040, 'v')}));
}

TEST(IniText, IniHeaderName) {
    struct Row {
        const char* line;
        bool header;
        const char* name;
    };
    // Where repeated brackets are involved, the rows fix where the name ends: both "[a]]x]" and
    // "[a]]]" give "a]". Text after the header is ignored, an empty name is still a header, and a
    // line missing either bracket is not one.
    const Row rows[] = {{"[a]", true, "a"},      {"[a]]x]", true, "a]"}, {"[]", true, ""},
                        {"[a] tail", true, "a"}, {"[a", false, ""},      {"a]", false, ""},
                        {"[a]]]", true, "a]"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const char* name = nullptr;
        size_t length = 0;
        // ASSERT ends the row at a mismatch, and name and length are only compared when the line
        // is expected to be a header.
        ASSERT_EQ(IniHeaderName(row.line, &name, &length), row.header);
        if (row.header) {
            EXPECT_EQ(std::string(name, length), row.name);
        }
    }
}

}  // namespace
