#include "common/keyfile/scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/text/clock.h"

namespace {

uint64_t FixedFileTime() { return 134410870621234567ull; }

// The seed digits as the 32-bit build works them out, against exact integer arithmetic.
TEST(ScramblerWin32, DigitsMatchExactArithmetic) {
    SetFileTimeSource(FixedFileTime);
    Scrambler scrambler;
    ScramblerSeed(&scrambler);
    SetFileTimeSource(nullptr);
    const uint64_t m = 2147483647;
    uint64_t s = 13441087062123ull % 10000000;
    s = s * 48271 % m;
    for (int i = 0; i < 256; ++i) {
        s = s * 48271 % m;
        ASSERT_EQ(scrambler.digits[i], s * 10 / m) << i;
    }
}

}  // namespace
