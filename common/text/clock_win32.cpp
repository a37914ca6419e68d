#include <windows.h>

#include "common/text/clock.h"

// Joins the two 32-bit halves into one 64-bit file time.
uint64_t SystemFileTime() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
