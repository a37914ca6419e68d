/*
 * Copies one line at a time out of a memory block and moves the cursor only when a line is
 * returned, so a refused read can be retried from the same place.
 */
#include "common/text/line_reader.h"

#include <cstring>

namespace {

bool AtEnd(const char* p, const char* end) { return p >= end || *p == '\0'; }

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

size_t ReadLine(TextCursor* cursor, char* buffer, size_t capacity, const char* comments) {
    const char* p = cursor->pos;
    const char* const end = cursor->end;
    for (;;) {
        while (!AtEnd(p, end) && IsBlank(*p)) ++p;
        if (AtEnd(p, end)) return 0;
        if (comments == nullptr || std::strchr(comments, *p) == nullptr) break;
        while (!AtEnd(p, end) && *p != '\r' && *p != '\n') ++p;
    }

    size_t length = 0;
    while (!AtEnd(p, end) && *p != '\r' && *p != '\n') {
        if (length == capacity) return 0;  // too long: ends the reading
        buffer[length++] = *p++;
    }
    // Even a line of exactly capacity characters is refused, so the NUL at buffer[length] always
    // fits.
    if (length == capacity) return 0;

    while (length > 0 && buffer[length - 1] == ' ') --length;
    buffer[length] = '\0';
    cursor->pos = p;
    return length;
}
