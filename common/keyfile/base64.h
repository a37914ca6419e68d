// Base64 with the standard alphabet and "=" padding, no line breaks.
#pragma once

#include <cstddef>
#include <string>

// Appends the encoding of length bytes to out (4 characters for every 3 bytes begun).
// False when no memory is left.
bool Base64Encode(const unsigned char* data, size_t length, std::string* out);

// Decodes text into out. The decoder works in a buffer of `capacity` bytes and is strict: the
// text's length must be a non-zero multiple of 4 with (length / 4) * 3 below capacity, every
// character must be from the alphabet or "=", and in each group of four the first two
// characters must not be "=" and a "=" in the third place needs one in the fourth.
bool Base64Decode(const char* text, size_t capacity, std::string* out);
