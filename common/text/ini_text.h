// prog.ini as both programs read it: what text they take as their own, where its lines begin,
// and how a line too long to read is passed over. The service's LoadIniData and the window's
// IniStore both go through here, so an account the window lists is one the service updates.
#pragma once

#include <cstddef>

#include "common/text/line_reader.h"

// The longest line either reader takes (in a buffer of 2048 bytes); a longer one is skipped.
constexpr size_t kIniLineCapacity = 2046;

// Why a prog.ini is not text the programs can read. Neither program writes over such a file:
// its content would be lost with the first save.
enum class IniTextProblem {
    kNone,
    kUtf16,      // begins with a UTF-16 byte-order mark (an editor's "Unicode")
    kNulByte,    // holds a NUL byte (zero-filled after a crash, or UTF-16 without a mark)
    kNoSection,  // holds more than blank lines, yet no line is a section header
};

// kNone for text both programs can read, and for an empty or blank one (which holds nothing
// to lose).
IniTextProblem CheckIniText(const char* data, size_t size);

// The text's lines, after a UTF-8 byte-order mark when one begins it.
TextCursor IniTextCursor(const char* data, size_t size);

// The next line into buffer (kIniLineCapacity + 2 bytes) as ReadLine gives it, but a line too
// long to read is skipped and reading goes on with the next. When a skipped line was a section
// header, *skippedHeader is set: the key lines after it belong to that unread section, not to
// the one before it. Returns 0 only at the end of the text.
size_t ReadIniLine(TextCursor* cursor, char* buffer, bool* skippedHeader);

// A header line: "[" at its start and a "]" after it. The name runs to the first "]", or to
// the second when two follow each other ("[a]]" names "a]"). False for any other line.
bool IniHeaderName(const char* line, const char** name, size_t* length);
