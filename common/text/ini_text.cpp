/*
 * Decides whether a prog.ini can be read and walks its lines past any that are too long.
 * CheckIniText rejects UTF-16 marks and NUL bytes, then reads through IniTextCursor and
 * ReadIniLine until a header with a non-empty name appears; ReadIniLine retries ReadLine after
 * passing over an over-long line by hand.
 */
#include "common/text/ini_text.h"

#include <cstring>

namespace {

bool AtEnd(const char* p, const char* end) { return p >= end || *p == '\0'; }

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

bool StartsWith(const char* data, size_t size, const char* mark, size_t length) {
    return size >= length && std::memcmp(data, mark, length) == 0;
}

}  // namespace

IniTextProblem CheckIniText(const char* data, size_t size) {
    if (size == 0) return IniTextProblem::kNone;
    if (StartsWith(data, size, "\xFF\xFE", 2) || StartsWith(data, size, "\xFE\xFF", 2))
        return IniTextProblem::kUtf16;
    if (std::memchr(data, '\0', size) != nullptr) return IniTextProblem::kNulByte;

    // Blank lines alone hold nothing to lose: such a file reads as an empty one.
    TextCursor cursor = IniTextCursor(data, size);
    const char* p = cursor.pos;
    while (p < cursor.end && IsBlank(*p)) ++p;
    if (p == cursor.end) return IniTextProblem::kNone;

    char line[kIniLineCapacity + 2];
    bool skippedHeader = false;
    // Any non-empty header accepts the text, even one after skipped lines; "[]" alone does not
    // count.
    while (ReadIniLine(&cursor, line, &skippedHeader) != 0) {
        const char* name = nullptr;
        size_t length = 0;
        if (IniHeaderName(line, &name, &length) && length > 0) return IniTextProblem::kNone;
    }
    return IniTextProblem::kNoSection;
}

TextCursor IniTextCursor(const char* data, size_t size) {
    // Only a UTF-8 mark is skipped; UTF-16 marks are left for CheckIniText to reject.
    const size_t skip = StartsWith(data, size, "\xEF\xBB\xBF", 3) ? 3 : 0;
    return TextCursor{data + skip, data + size};
}

size_t ReadIniLine(TextCursor* cursor, char* buffer, bool* skippedHeader) {
    for (;;) {
        const size_t length = ReadLine(cursor, buffer, kIniLineCapacity);
        if (length != 0) return length;
        // The end of the text, or a line too long, which ReadLine leaves unread.
        const char* p = cursor->pos;
        while (!AtEnd(p, cursor->end) && IsBlank(*p)) ++p;
        if (AtEnd(p, cursor->end)) return 0;
        const char* const start = p;
        bool closed = false;
        // Walks to the end of the unread line and marks it a header when it starts with [ and
        // holds ] anywhere, e.g. a 3000-character "[name]" line.
        for (; !AtEnd(p, cursor->end) && *p != '\r' && *p != '\n'; ++p) {
            if (*p == ']') closed = true;
        }
        if (*start == '[' && closed) *skippedHeader = true;
        // Leaves the cursor on the line's CR or LF, so the next ReadLine skips it as blank.
        cursor->pos = p;
    }
}

bool IniHeaderName(const char* line, const char** name, size_t* length) {
    if (line[0] != '[') return false;
    const char* close = std::strchr(line + 1, ']');
    if (close == nullptr) return false;
    if (close[1] == ']') ++close;  // "[name]]" keeps one closing bracket
    *name = line + 1;
    *length = static_cast<size_t>(close - (line + 1));
    return true;
}
