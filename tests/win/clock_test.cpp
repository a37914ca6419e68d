/*
 * Checks that SecondsClock and MillisecondClock agree, within two seconds, with the same
 * converters applied to the current system time as a FILETIME.
 */
#include "common/text/clock.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(ClockWin32, FollowsTheSystemTime) {
    SYSTEMTIME st;
    GetSystemTime(&st);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    // Joins the FILETIME halves into one 64-bit count of 100-nanosecond ticks.
    const uint64_t now = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    EXPECT_NEAR(static_cast<double>(SecondsClock()), static_cast<double>(SecondsFromFileTime(now)),
                2.0);
    EXPECT_NEAR(static_cast<double>(MillisecondClock()),
                static_cast<double>(MillisecondsFromFileTime(now)), 2000.0);
}

}  // namespace
