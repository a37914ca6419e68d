// Scrambling of stored credentials with the key table and random digits, stored as Base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Longest input of Scramble.
constexpr int kScrambleMaxLength = 511;
// The work buffer in which Unscramble decodes Base64: the service's is smaller than the
// configuration program's.
constexpr size_t kUnscrambleCapacityService = 511;
constexpr size_t kUnscrambleCapacityConfigurationProgram = 1023;

// One scrambling or unscrambling job. Seed it with ScramblerSeed before the first use.
struct Scrambler {
    std::string result;  // the last output; empty when the last call failed
    unsigned char digits[256] = {};
    uint32_t digitIndex = 0;
};

// Fills the digits (each 0 to 9) from the millisecond clock and starts with the first.
void ScramblerSeed(Scrambler* scrambler);

// Scrambles length bytes (1 to kScrambleMaxLength) into Base64 text with the key table.
// Returns the text (held in scrambler->result), or nullptr.
const char* Scramble(Scrambler* scrambler, const void* bytes, int length);

// Restores the plain text of a Scramble result; the plain text ends at its first NUL byte.
// Returns it (held in scrambler->result), or nullptr when the text is not valid Base64 within
// capacity, has an odd number of symbols or a symbol that is not in the key table.
const char* Unscramble(Scrambler* scrambler, const char* text,
                       size_t capacity = kUnscrambleCapacityService);
