/*
 * Backs the waiter with the system tick count, a plain sleep and a peek-and-dispatch loop over the
 * calling thread's queue.
 */
#include "gui/data/waiter_win32.h"

#include <windows.h>

uint32_t SystemWaiter::TickCount() { return GetTickCount(); }

void SystemWaiter::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

void SystemWaiter::HandleMessages() {
    if (!handleMessages_) return;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit is posted again so that the outer message loop still receives it and ends.
        if (msg.message == WM_QUIT) {
            // Leave the quit to the program's own message loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
