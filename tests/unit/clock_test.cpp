/*
 * Checks the conversions from 100-nanosecond counts since 1601 to 32-bit seconds since 1970 and to
 * 64-bit milliseconds since 1601, and back from seconds. It also checks that the clocks read an
 * installed time source and otherwise the system time.
 */
#include "common/text/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(Clock, ConvertsFileTimes) {
    struct Row {
        const char* name;
        uint64_t fileTime;
        uint32_t seconds;
        int64_t milliseconds;
    };
    // In the 1601 row, the 64-bit difference 2^64 − 116444736000000000 divided by 10^7 is
    // 1833029933770, whose low 32 bits are 3373865674. The 2106 row lies 2^32 + 1 seconds after
    // 1970, so only the 1 is kept. Milliseconds divide the count by 10^4 and truncate, as the 999
    // row shows.
    const Row rows[] = {
        {"1601", 0, 3373865674u, 0},  // before 1970 the subtraction wraps, unsigned
        {"1970", 0x019DB1DED53E8000ull, 0, 11644473600000},
        {"last 100 ns before the second", 0x019DB1DED53E8000ull + 9999999, 0, 11644473600999},
        {"2026-12-07 03:17:42 UTC", 134410870620000000ull, 1796613462u, 13441087062000},
        {"2106: the low 32 bits wrap", 0x236485ED53E8000ull + 10000000, 1, 15939440897000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SecondsFromFileTime(row.fileTime), row.seconds);
        EXPECT_EQ(MillisecondsFromFileTime(row.fileTime), row.milliseconds);
    }
    EXPECT_EQ(FileTimeFromSeconds(1796613462u), 134410870620000000ull);
}

uint64_t FixedFileTime() { return 134410870621234567ull; }

TEST(Clock, ReadsTheInstalledSourceAndOtherwiseTheSystem) {
    // 134410870621234567 truncates to 1796613462 seconds and 13441087062123 milliseconds. Passing
    // nullptr goes back to the system clock, which the second half checks against time() and which
    // later tests rely on.
    SetFileTimeSource(FixedFileTime);
    EXPECT_EQ(SecondsClock(), 1796613462u);
    EXPECT_EQ(MillisecondClock(), 13441087062123);
    SetFileTimeSource(nullptr);

    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(SecondsClock()), static_cast<double>(now), 2.0);
    EXPECT_NEAR(static_cast<double>(MillisecondClock()), (now + 11644473600.0) * 1000.0, 2000.0);
}

}  // namespace
