// Walks a text block (a whole file in memory) line by line.
#pragma once

#include <cstddef>

// Position in a text block. The block ends at `end` or at a NUL byte, whichever comes first.
struct TextCursor {
    const char* pos;
    const char* end;
};

// Copies the next non-blank line into buffer, without leading white space (space, TAB, CR, LF)
// and without trailing spaces, and advances the cursor to the CR or LF that ended it.
// Lines that begin with one of `comments` (may be null) are skipped whole.
// Returns the line's length; 0 at the end of the text, and also when the line has capacity or
// more characters: such a line ends the reading and the cursor stays where it was.
size_t ReadLine(TextCursor* cursor, char* buffer, size_t capacity, const char* comments = nullptr);
