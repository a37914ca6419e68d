#include <time.h>

#include "common/text/clock.h"

// Adds the 1970 offset of clock.cpp to the Unix time counted in 100-nanosecond units.
uint64_t SystemFileTime() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return 0x019DB1DED53E8000ull + static_cast<uint64_t>(ts.tv_sec) * 10000000u +
           static_cast<uint64_t>(ts.tv_nsec) / 100u;
}
