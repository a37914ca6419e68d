/*
 * Derives both service clocks from a single file-time reading, taken from a test-installed source
 * when one is set, else from the per-platform SystemFileTime.
 */
#include "common/text/clock.h"

namespace {

// 100-nanosecond units from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochFileTime = 0x019DB1DED53E8000ull;

FileTimeSource g_file_time_source = nullptr;

}  // namespace

uint32_t SecondsFromFileTime(uint64_t fileTime) {
    // E.g. kUnixEpochFileTime + 25,000,000 gives 2 seconds; the fraction is dropped and the cast
    // keeps the low 32 bits.
    return static_cast<uint32_t>((fileTime - kUnixEpochFileTime) / 10000000u);
}

int64_t MillisecondsFromFileTime(uint64_t fileTime) {
    return static_cast<int64_t>(fileTime / 10000u);
}

uint64_t FileTimeFromSeconds(uint32_t seconds) {
    return kUnixEpochFileTime + static_cast<uint64_t>(seconds) * 10000000u;
}

void SetFileTimeSource(FileTimeSource source) { g_file_time_source = source; }

uint64_t ReadFileTime() {
    return g_file_time_source != nullptr ? g_file_time_source() : SystemFileTime();
}

uint32_t SecondsClock() { return SecondsFromFileTime(ReadFileTime()); }

int64_t MillisecondClock() { return MillisecondsFromFileTime(ReadFileTime()); }
