// Code page 1252, the program's text encoding, to and from Unicode code points. Our own table,
// so the domain name conversion works the same on every platform.
#pragma once

#include <cstdint>
#include <string>

// The code point of a byte (the five bytes the code page leaves unassigned map to the C1
// control of the same number, as the platform does).
uint32_t Cp1252ToCodePoint(unsigned char byte);

// The byte of a code point; false when the code page has none for it.
bool CodePointToCp1252(uint32_t codePoint, unsigned char* byte);

// UTF-8 text (as a Linux command line and terminal give it) in code page 1252. False when the
// text is no valid UTF-8, or holds a character the code page lacks; *bad (when given) then
// holds that character, or the offending bytes, as UTF-8 text for a message.
bool Utf8ToCp1252(const std::string& utf8, std::string* out, std::string* bad);

// Code page 1252 text as UTF-8.
std::string Cp1252ToUtf8(const std::string& text);
