#include <windows.h>

#include "common/text/format.h"

// GetLocalTime already gives calendar fields, copied across one for one.
LocalTime SystemLocalTime() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}
