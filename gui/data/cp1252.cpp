/*
 * Converts between code page 1252 bytes and Unicode code points, and between UTF-8 text and code
 * page 1252 text. Every byte outside 80 to 9F maps to the code point of the same number; the 32
 * bytes in that range go through kHigh, which is indexed for decoding and searched for encoding.
 * Utf8ToCp1252 reads one character at a time with NextCodePoint and maps it with
 * CodePointToCp1252, stopping at the first failure; Cp1252ToUtf8 goes back through
 * Cp1252ToCodePoint and AppendUtf8.
 */
#include "gui/data/cp1252.h"

namespace {

// Bytes 80 to 9F; every other byte is the code point of the same number.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

}  // namespace

uint32_t Cp1252ToCodePoint(unsigned char byte) {
    // Byte 0x80 reads kHigh[0], byte 0x9F reads kHigh[31]; every other byte is returned unchanged.
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : byte;
}

bool CodePointToCp1252(uint32_t codePoint, unsigned char* byte) {
    // Code points 00 to 7F and A0 to FF are their own byte. Numbers 80 to 9F are left to the
    // search below, so a C1 code point such as 0x81 still finds its byte there, through the table
    // entry that holds it.
    if (codePoint <= 0xFF && (codePoint < 0x80 || codePoint > 0x9F)) {
        *byte = static_cast<unsigned char>(codePoint);
        return true;
    }
    // A linear search of the 32 entries; the first match at index i gives byte 0x80 + i.
    for (unsigned i = 0; i < 32; ++i) {
        if (kHigh[i] == codePoint) {
            *byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    // No byte for it, for example any code point above 0xFF that the table does not hold. *byte is
    // then left unchanged.
    return false;
}

namespace {

// Reads one UTF-8 character at text[*at]; advances *at. False for a malformed, overlong or
// surrogate sequence, or one beyond U+10FFFF.
bool NextCodePoint(const std::string& text, size_t* at, uint32_t* codePoint) {
    // Callers call it only while *at < size, so text[*at] exists. Lead bytes of the form 10xxxxxx
    // (continuations) and F8 to FF reach the final else and fail.
    const unsigned char lead = static_cast<unsigned char>(text[*at]);
    size_t length;
    uint32_t value;
    if (lead < 0x80) {
        *codePoint = lead;
        ++*at;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text fails instead of reading past it.
    if (text.size() - *at < length) return false;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[*at + i]);
        if ((c & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: C3 BC gives 0x03 << 6 | 0x3C = 0xFC.
        value = value << 6 | (c & 0x3F);
    }
    // Indexed by length, this gives the smallest value each length may carry, so overlong forms
    // fail: C0 80 decodes to 0, which is below 0x80.
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *codePoint = value;
    *at += length;
    return true;
}

// Writes at most three bytes. That covers every value Cp1252ToCodePoint returns, because kHigh
// holds 16-bit values and every other byte maps to at most 0xFF.
void AppendUtf8(uint32_t codePoint, std::string* out) {
    if (codePoint < 0x80) {
        *out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out += static_cast<char>(0xC0 | codePoint >> 6);
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | codePoint >> 12);
        *out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

bool Utf8ToCp1252(const std::string& utf8, std::string* out, std::string* bad) {
    // On failure, out keeps the bytes converted before the failing character.
    out->clear();
    size_t at = 0;
    while (at < utf8.size()) {
        const size_t start = at;
        uint32_t codePoint = 0;
        if (!NextCodePoint(utf8, &at, &codePoint)) {
            // For malformed UTF-8, *bad is set to an empty string, because the bytes form no
            // character.
            if (bad != nullptr) *bad = "";
            return false;
        }
        unsigned char byte = 0;
        if (!CodePointToCp1252(codePoint, &byte)) {
            // NextCodePoint has already moved at past the character, so start to at spans exactly
            // its UTF-8 bytes; for a three-byte character, those are the three bytes.
            if (bad != nullptr) *bad = utf8.substr(start, at - start);
            return false;
        }
        *out += static_cast<char>(byte);
    }
    return true;
}

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The reserve covers only one byte per input byte; bytes 80 and above grow the string further,
    // because their code points take two or three UTF-8 bytes.
    for (char c : text) AppendUtf8(Cp1252ToCodePoint(static_cast<unsigned char>(c)), &out);
    return out;
}
