/*
 * Runs the main message loop and nested modal loops. Terminate posts the quit message only once,
 * and a modal loop that takes it posts it again, so the main loop ends as well.
 */
#include "gui/toolkit/application_win32.h"

namespace tk {

namespace {
bool terminated = false;
}  // namespace

int RunMessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

void Terminate() {
    if (terminated) return;
    terminated = true;
    PostQuitMessage(0);
}

bool Terminated() { return terminated; }

void RunModal(HWND window, HWND owner) {
    const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    MSG msg;
    while (IsWindow(window)) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessageA returns 0 on WM_QUIT and -1 on error; the quit is posted again with its exit
        // code for the outer loop.
        if (got <= 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (ownerWasEnabled) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
}

}  // namespace tk
