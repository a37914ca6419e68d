/*
 * Scrambles bytes with the key table. Each byte and a random digit from 0 to 9 give a number below
 * 10000, and its two halves index KeyTable; the symbol pairs are stored as Base64. Unscramble
 * reverses this by finding both symbols' positions. A Scrambler is reseeded after 256 digits.
 */
#include "common/keyfile/scrambler.h"

#include <new>

#include "common/keyfile/base64.h"
#include "common/keyfile/key_file.h"
#include "common/text/clock.h"

namespace {

constexpr int64_t kModulus = 2147483647;  // 2^31 - 1

// The minimal standard generator (multiplier 48271) by Schrage's method.
uint32_t NextRandom(uint32_t s) {
    // Here q = 44488 and r = 3399, because 48271 * 44488 + 3399 = 2^31 - 1.
    int64_t next = 48271 * static_cast<int64_t>(s % 44488) - 3399 * static_cast<int64_t>(s / 44488);
    if (next <= 0) next += kModulus;
    return static_cast<uint32_t>(next);
}

}  // namespace

void ScramblerSeed(Scrambler* scrambler) {
    uint32_t s = static_cast<uint32_t>(static_cast<uint64_t>(MillisecondClock()) % 10000000u);
    // 0 is a fixed point of the generator (it would stay at the modulus, whose digit is 10).
    if (s == 0) s = 1;
    s = NextRandom(s);
    for (unsigned char& digit : scrambler->digits) {
        s = NextRandom(s);
        // s lies between 1 and 2^31 - 2, so x stays below 10 and the digit is 0 to 9.
        const long double x = s * (1.0L / static_cast<long double>(kModulus)) * 10.0L;
        digit = static_cast<unsigned char>(x);
    }
    scrambler->digitIndex = 0;
}

const char* Scramble(Scrambler* scrambler, const void* bytes, int length) {
    scrambler->result.clear();
    if (bytes == nullptr || length <= 0 || length > kScrambleMaxLength) return nullptr;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);

    unsigned char symbols[2 * kScrambleMaxLength + 2];
    for (int i = 0; i < length; ++i) {
        const unsigned d = scrambler->digits[scrambler->digitIndex++ % 256];
        // For example, 'A' (65) with d = 3 gives n = 3418, stored as KeyTable[34] and
        // KeyTable[18]. n lies between 350 and 9614, so both indexes stay below 100.
        const unsigned n = in[i] + 350u + 1001u * d;
        symbols[2 * i] = KeyTable[n / 100];
        symbols[2 * i + 1] = KeyTable[n % 100];
        if (scrambler->digitIndex >= 256) ScramblerSeed(scrambler);
    }
    if (!Base64Encode(symbols, 2 * static_cast<size_t>(length), &scrambler->result)) {
        scrambler->result.clear();
        return nullptr;
    }
    return scrambler->result.c_str();
}

const char* Unscramble(Scrambler* scrambler, const char* text, size_t capacity) {
    scrambler->result.clear();
    std::string decoded;
    if (!Base64Decode(text, capacity, &decoded)) return nullptr;
    if (decoded.size() % 2 != 0) return nullptr;

    try {
        scrambler->result.reserve(decoded.size() / 2 + 2);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    bool ended = false;
    for (size_t j = 0; j < decoded.size(); j += 2) {
        const unsigned char p = static_cast<unsigned char>(decoded[j]);
        const unsigned char q = static_cast<unsigned char>(decoded[j + 1]);
        int i = -1;
        int k = -1;
        for (int pos = 0; pos < static_cast<int>(kKeyTableSize) && (i < 0 || k < 0); ++pos) {
            if (i < 0 && KeyTable[pos] == p) i = pos;
            if (k < 0 && KeyTable[pos] == q) k = pos;
        }
        if (i < 0 || k < 0) {
            scrambler->result.clear();
            return nullptr;
        }
        const int t = i / 10;
        const int u = i % 10;
        // With i = 34 and k = 18, t = 3 and u = 4, giving 400 + 18 - 3 - 350 = 65. This works
        // because d is n's thousands digit and the rest, byte + 350 + d, stays below 1000.
        const char plain = static_cast<char>((u * 100 + k - t - 350) & 0xFF);
        // The plain text is a C string: a NUL byte ends it.
        if (plain == '\0') ended = true;
        if (!ended) scrambler->result.push_back(plain);
    }
    return scrambler->result.c_str();
}
