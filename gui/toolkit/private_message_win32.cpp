#include "gui/toolkit/private_message_win32.h"

#include "common/keyfile/key_maker.h"

namespace tk {

namespace {

// Drawn once from the system's random source; the clock and the process stand in only where
// that source fails. Never 0, which is what a careless sender passes.
LPARAM Secret() {
    static const LPARAM secret = [] {
        DWORD value = 0;
        if (!SystemRandom().Fill(reinterpret_cast<unsigned char*>(&value), sizeof(value))) {
            LARGE_INTEGER now = {};
            QueryPerformanceCounter(&now);
            value = now.LowPart ^ (GetCurrentProcessId() << 16) ^ GetTickCount();
        }
        return static_cast<LPARAM>(value != 0 ? value : 1);
    }();
    return secret;
}

}  // namespace

bool PostPrivate(HWND window, UINT message, WPARAM token) {
    return PostMessageA(window, message, token, Secret()) != 0;
}

LRESULT SendPrivate(HWND window, UINT message, WPARAM token) {
    return SendMessageA(window, message, token, Secret());
}

bool IsPrivate(LPARAM stamp) { return stamp == Secret(); }

}  // namespace tk
