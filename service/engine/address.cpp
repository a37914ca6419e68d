/*
 * Parses and writes address texts, with no shared state. ExtractIpv4 scans free text for a dotted
 * IPv4 address standing on its own, trying ReadCandidate at each number that follows white space;
 * ParseIpv4 is a looser reader of a whole text. ParseIpv6 turns the IPv6 text forms into 16 bytes
 * in network order, which FormatIpv6 writes as eight groups of four lower-case digits;
 * NormalizeIpv6 chains the two to rewrite a text in place.
 */
#include "service/engine/address.h"

#include <cstring>

#include "common/text/format.h"
#include "common/text/hex.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsWhite(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Tries to read an address candidate at p. On success returns true with the end of the
// candidate; on failure returns false with the position where it failed.
bool ReadCandidate(const char* p, const char** stop, uint32_t* value) {
    uint32_t result = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.') {
                *stop = p;
                return false;
            }
            ++p;
        }
        if (!IsDigit(*p)) {
            *stop = p;
            return false;
        }
        uint64_t number = 0;
        bool tooLarge = false;
        for (; IsDigit(*p); ++p) {
            number = number * 10 + static_cast<unsigned>(*p - '0');
            // The number is pinned above the 32-bit range so that a very long run of digits cannot
            // wrap the 64-bit value back under 255.
            if (number > 0xFFFFFFFFull) {
                tooLarge = true;
                number = 0xFFFFFFFFull + 1;
            }
        }
        if (tooLarge || number > 255) {
            *stop = p;
            return false;
        }
        result |= static_cast<uint32_t>(number) << (8 * part);
    }
    if (*p != '\0' && *p != ':' && !IsWhite(*p)) {
        *stop = p;
        return false;
    }
    *stop = p;
    *value = result;
    return true;
}

}  // namespace

uint32_t ExtractIpv4(const char* text, char* out) {
    if (out != nullptr) out[0] = '\0';
    if (text == nullptr) return kNoIpv4;

    char preceding = ' ';  // the start of the text counts like white space
    const char* p = text;
    while (*p != '\0') {
        if (!IsDigit(*p)) {
            preceding = *p++;
            continue;
        }
        if (!IsWhite(preceding)) {
            while (IsDigit(*p)) preceding = *p++;  // part of a longer token
            continue;
        }
        const char* stop = p;
        uint32_t value = 0;
        if (ReadCandidate(p, &stop, &value)) {
            const size_t length = static_cast<size_t>(stop - p);
            // The value is returned even when the text is not copied: "0000000001.1.1.1" is 16
            // characters, so out stays empty although the value is valid.
            if (out != nullptr && length >= 7 && length <= 15) {
                std::memcpy(out, p, length);
                out[length] = '\0';
            }
            return value;
        }
        // The failing character is never a digit: the scan goes on from there.
        p = stop;
        if (*p == '\0') break;
        preceding = *p++;
    }
    return kNoIpv4;
}

uint32_t ParseIpv4(const char* text, bool hostOrder) {
    if (text == nullptr) return kNoIpv4;
    const char* p = text;
    uint32_t bytes[4];
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p == '\0') return kNoIpv4;
            ++p;  // any single character separates the numbers
        }
        unsigned number = 0;
        int digits = 0;
        // At most five digits are taken so that a run of five is rejected by the check below
        // instead of being read as two numbers.
        for (; IsDigit(*p) && digits < 5; ++p, ++digits) number = number * 10 + (*p - '0');
        if (digits == 0 || digits > 4 || number > 255) return kNoIpv4;
        bytes[part] = number;
    }
    // One character may follow the last number, such as a line end, but no more.
    if (*p != '\0' && p[1] != '\0') return kNoIpv4;
    if (hostOrder) return bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
}

size_t FormatIpv4(uint32_t value, char* out, size_t size) { return Format(out, size, "%d", value); }

int ParseIpv6(const char* text, uint8_t bytes[16]) {
    if (text == nullptr) return -1;
    const char* p = text;
    const char* end = text + std::strlen(text);

    // "[address]" with an optional ":port".
    if (*p == '[') {
        // With brackets only a decimal port up to 65535 may follow, and the address is read
        // between them.
        const char* close = std::strchr(p, ']');
        if (close == nullptr) return -1;
        const char* after = close + 1;
        if (*after == ':') {
            const char* q = after + 1;
            unsigned long port = 0;
            if (!IsDigit(*q)) return -1;
            for (; IsDigit(*q); ++q) {
                port = port * 10 + static_cast<unsigned>(*q - '0');
                if (port > 65535) return -1;
            }
            if (*q != '\0') return -1;
        } else if (*after != '\0') {
            return -1;
        }
        ++p;
        end = close;
    }
    // "%scope": a decimal zone index.
    if (const char* percent = static_cast<const char*>(std::memchr(p, '%', end - p))) {
        if (percent + 1 == end) return -1;
        for (const char* q = percent + 1; q < end; ++q)
            if (!IsDigit(*q)) return -1;
        end = percent;
    }

    uint16_t groups[8] = {};
    int count = 0;
    int gap = -1;  // index of the group where "::" stands
    if (p + 1 < end && p[0] == ':' && p[1] == ':') {
        gap = 0;
        p += 2;
    } else if (p < end && *p == ':') {
        return -1;
    }
    while (p < end) {
        // An embedded IPv4 address takes the last two groups.
        const char* q = p;
        while (q < end && *q != ':' && *q != '.') ++q;
        if (q < end && *q == '.') {
            // An embedded IPv4 address fills two groups, so at most six may come before it.
            if (count > 6) return -1;
            char v4[16];
            const size_t n = static_cast<size_t>(end - p);
            if (n >= sizeof(v4)) return -1;
            std::memcpy(v4, p, n);
            v4[n] = '\0';
            // Strict dotted decimal: digits and three dots, numbers up to 255.
            int dots = 0;
            int digits = 0;
            unsigned number = 0;
            uint8_t b[4];
            for (size_t i = 0; i <= n; ++i) {
                if (v4[i] == '.' || v4[i] == '\0') {
                    // A fifth number fails on dots > 3, and the digit limit of 3 keeps any number
                    // under 1000 before it is checked against 255.
                    if (digits == 0 || number > 255 || dots > 3) return -1;
                    b[dots++] = static_cast<uint8_t>(number);
                    digits = 0;
                    number = 0;
                } else if (IsDigit(v4[i]) && digits < 3) {
                    number = number * 10 + static_cast<unsigned>(v4[i] - '0');
                    ++digits;
                } else {
                    return -1;
                }
            }
            if (dots != 4) return -1;
            groups[count++] = static_cast<uint16_t>(b[0] << 8 | b[1]);
            groups[count++] = static_cast<uint16_t>(b[2] << 8 | b[3]);
            p = end;
            break;
        }
        int digits = 0;
        unsigned value = 0;
        for (; p < end && HexDigitValue(*p) >= 0; ++p, ++digits) {
            // A group has at most four hexadecimal digits; a fifth fails.
            if (digits == 4) return -1;
            value = value << 4 | static_cast<unsigned>(HexDigitValue(*p));
        }
        if (digits == 0 || count == 8) return -1;
        groups[count++] = static_cast<uint16_t>(value);
        if (p == end) break;
        if (*p != ':') return -1;
        ++p;
        if (p < end && *p == ':') {
            if (gap >= 0) return -1;  // only one "::"
            // gap is the number of groups read before the "::", the position where the zeros are
            // inserted.
            gap = count;
            ++p;
        } else if (p == end) {
            return -1;  // a single trailing ":"
        }
    }

    uint16_t full[8] = {};
    if (gap >= 0) {
        if (count > 7) return -1;  // "::" must stand for at least one group
        for (int i = 0; i < gap; ++i) full[i] = groups[i];
        const int tail = count - gap;
        // For "1::2:3" the groups are 1, 2 and 3 with gap 1, so the tail of 2 groups goes to
        // positions 6 and 7 and positions 1 to 5 stay zero.
        for (int i = 0; i < tail; ++i) full[8 - tail + i] = groups[gap + i];
    } else {
        if (count != 8) return -1;
        for (int i = 0; i < 8; ++i) full[i] = groups[i];
    }
    for (int i = 0; i < 8; ++i) {
        // Each group is stored high byte first.
        bytes[2 * i] = static_cast<uint8_t>(full[i] >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(full[i] & 0xFF);
    }
    return 0;
}

size_t FormatIpv6(const uint8_t bytes[16], char* out, size_t size) {
    // 16 bytes give 32 digits and 7 colons, 39 characters before the NUL.
    if (out == nullptr || size < kIpv6TextSize) return 0;
    static const char kDigits[] = "0123456789abcdef";
    size_t n = 0;
    for (int i = 0; i < 16; ++i) {
        if (i > 0 && i % 2 == 0) out[n++] = ':';
        out[n++] = kDigits[bytes[i] >> 4];
        out[n++] = kDigits[bytes[i] & 0xF];
    }
    out[n] = '\0';
    return n;
}

size_t NormalizeIpv6(char* text, size_t size) {
    if (text == nullptr || size < kIpv6TextSize || text[0] == '\0') return 0;
    uint8_t bytes[16];
    if (ParseIpv6(text, bytes) != 0) return 0;
    // The text is fully parsed into bytes before being overwritten, so writing into the same
    // buffer is allowed.
    return FormatIpv6(bytes, text, size);
}
