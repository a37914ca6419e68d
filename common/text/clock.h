// The system clock in the two forms the service keeps times in. Both come from one reading
// of the system time in 100-nanosecond units since 1601-01-01 UTC (the platform's file time).
#pragma once

#include <cstdint>

// Seconds since 1970-01-01 00:00 UTC, low 32 bits; compare such times unsigned.
uint32_t SecondsClock();
// Milliseconds since 1601-01-01 00:00 UTC.
int64_t MillisecondClock();

// The conversions the clocks apply to a file time.
uint32_t SecondsFromFileTime(uint64_t fileTime);
int64_t MillisecondsFromFileTime(uint64_t fileTime);
// The file time of a seconds-clock value (for tests that fix the clock).
uint64_t FileTimeFromSeconds(uint32_t seconds);

// Reads the file time: the system's clock unless a test installed its own source.
using FileTimeSource = uint64_t (*)();
void SetFileTimeSource(FileTimeSource source);  // nullptr restores the system clock
uint64_t ReadFileTime();
uint64_t SystemFileTime();  // implemented per platform
