/*
 * Converts between bytes and Base64 text: Base64Encode appends to a string and turns running out
 * of memory into false. Base64Decode checks the whole text's length against a capacity before it
 * turns each group of four characters back into one to three bytes.
 */
#include "common/keyfile/base64.h"

#include <cstring>
#include <new>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a Base64 character; -1 for "=", -2 for anything else.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return -1;
    return -2;
}

}  // namespace

bool Base64Encode(const unsigned char* data, size_t length, std::string* out) {
    try {
        // Reserves 4 characters for each started group of 3 bytes; for example, 4 bytes give (4 +
        // 2) / 3 * 4 = 8.
        out->reserve(out->size() + (length + 2) / 3 * 4);
        for (size_t i = 0; i < length; i += 3) {
            const unsigned b0 = data[i];
            const unsigned b1 = i + 1 < length ? data[i + 1] : 0;
            const unsigned b2 = i + 2 < length ? data[i + 2] : 0;
            out->push_back(kAlphabet[b0 >> 2]);
            out->push_back(kAlphabet[((b0 & 3) << 4) | (b1 >> 4)]);
            // Input bytes that are missing become "=": the single byte 0x4D gives 'T' (77 >> 2 =
            // 19), then 'Q' ((77 & 3) << 4 = 16), then "==".
            out->push_back(i + 1 < length ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=');
            out->push_back(i + 2 < length ? kAlphabet[b2 & 63] : '=');
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool Base64Decode(const char* text, size_t capacity, std::string* out) {
    out->clear();
    if (text == nullptr) return false;
    const size_t length = std::strlen(text);
    // With capacity 511, a text of 680 characters (510 bytes) passes, and one of 684 characters
    // (513 bytes) is refused.
    if (length == 0 || length % 4 != 0 || length / 4 * 3 >= capacity) return false;
    try {
        out->reserve(length / 4 * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < length; i += 4) {
        int s[4];
        for (int j = 0; j < 4; ++j) {
            s[j] = Sextet(text[i + j]);
            // out was cleared at the start, but the bytes of earlier groups stay in it when a
            // later group fails.
            if (s[j] == -2) return false;
        }
        if (s[0] < 0 || s[1] < 0 || (s[2] < 0 && s[3] >= 0)) return false;
        out->push_back(static_cast<char>((s[0] << 2) | (s[1] >> 4)));
        if (s[2] >= 0) out->push_back(static_cast<char>(((s[1] & 15) << 4) | (s[2] >> 2)));
        if (s[3] >= 0) out->push_back(static_cast<char>(((s[2] & 3) << 6) | s[3]));
    }
    return true;
}
