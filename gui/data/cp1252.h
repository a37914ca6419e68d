// Code page 1252, the program's text encoding, to and from Unicode code points. Our own table,
// so the domain name conversion works the same on every platform.
#pragma once

#include <cstdint>

// The code point of a byte (the five bytes the code page leaves unassigned map to the C1
// control of the same number, as the platform does).
uint32_t Cp1252ToCodePoint(unsigned char byte);

// The byte of a code point; false when the code page has none for it.
bool CodePointToCp1252(uint32_t codePoint, unsigned char* byte);
