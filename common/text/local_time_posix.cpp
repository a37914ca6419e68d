#include <ctime>

#include "common/text/format.h"

// Uses reentrant localtime_r and moves struct tm to calendar form, adding 1900 to the year and 1
// to the zero-based month.
LocalTime SystemLocalTime() {
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    return LocalTime{static_cast<uint16_t>(t.tm_year + 1900), static_cast<uint16_t>(t.tm_mon + 1),
                     static_cast<uint16_t>(t.tm_mday),        static_cast<uint16_t>(t.tm_hour),
                     static_cast<uint16_t>(t.tm_min),         static_cast<uint16_t>(t.tm_sec)};
}
