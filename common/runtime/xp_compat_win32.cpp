// The compiler's thread runtime (linked statically) calls GetTickCount64, which Windows XP
// does not have: importing it would stop a program from loading there at all. Defining the
// import slot here keeps the function out of the import table; the slot is filled at start.
#include <windows.h>

#include "common/runtime/xp_compat.h"

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

volatile LONG fallbackLock = 0;
DWORD lastLow = 0;
ULONGLONG high = 0;

// GetTickCount extended to 64 bits: counts the wraps of the 32-bit value as it is read.
ULONGLONG WINAPI TickCount64Fallback() {
    while (InterlockedExchange(&fallbackLock, 1) != 0) Sleep(0);
    DWORD now = GetTickCount();
    if (now < lastLow) high += 0x100000000ULL;
    lastLow = now;
    ULONGLONG result = high + now;
    InterlockedExchange(&fallbackLock, 0);
    return result;
}

}  // namespace

extern "C" {
// The name the runtime's import reference carries on 32-bit Windows.
TickCount64Function vkTickCount64Slot __asm__("__imp__GetTickCount64@0") = TickCount64Fallback;
}

void InitXpCompat() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC real = kernel != nullptr ? GetProcAddress(kernel, "GetTickCount64") : nullptr;
    if (real != nullptr)
        vkTickCount64Slot = reinterpret_cast<TickCount64Function>(reinterpret_cast<void*>(real));
}
