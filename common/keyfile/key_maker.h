// Making a new key file (data\key.crt) for an installation.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kKeyFileBytes = 160;

// The system's cryptographic random source; tests drive the key maker with fakes.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Fills size bytes; false when the source fails.
    virtual bool Fill(unsigned char* out, size_t size) = 0;
};

// The random source of the platform (RtlGenRandom on Windows).
RandomSource& SystemRandom();

// Fills 160 key bytes from random: the first 100 (the scrambler's symbols) pairwise different
// and non-zero, the other 60 any values. Draws are taken byte by byte and repeats refused, so
// every table is equally likely. False when the source fails or gives too few usable bytes.
bool MakeKeyBytes(RandomSource* random, unsigned char out[kKeyFileBytes]);

// The file text for 160 key bytes: the marker line, then four lines of 80 upper-case
// hexadecimal digits, each ended by CR LF.
std::string KeyFileText(const unsigned char bytes[kKeyFileBytes]);

enum class NewKeyResult {
    kWritten,
    kExists,        // a key file is there already and was left alone
    kRandomFailed,  // the random source failed; nothing written
    kWriteFailed,   // the file could not be created or written
};

// Writes a new installDir\data\key.crt (the data folder is created when missing). An existing
// key file is never replaced: a new key would make every stored credential unreadable.
NewKeyResult MakeKeyFile(const char* installDir, RandomSource* random);
