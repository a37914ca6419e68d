/*
 * Feeds a window's real rectangle and its monitor's work area into PlaceInSight and moves the
 * window only when the answer differs.
 */
#include "gui/toolkit/placement_win32.h"

namespace tk {

// MonitorFromWindow and GetMonitorInfoA exist since Windows 2000, so also on XP.
Box WorkAreaOf(HWND window) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor != nullptr && GetMonitorInfoA(monitor, &info)) {
        return Box{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    }
    // Without monitor information the primary work area is used, starting from the whole screen in
    // case that query fails too.
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return Box{work.left, work.top, work.right, work.bottom};
}

void KeepInSight(HWND window, int strip) {
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    const Box now = {r.left, r.top, r.right, r.bottom};
    const Box placed = PlaceInSight(now, WorkAreaOf(window), strip);
    // No SetWindowPos call when nothing would change.
    if (placed == now) return;
    SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void BringBack(HWND window) {
    ShowWindow(window, SW_SHOW);
    // SW_SHOW makes a hidden window visible, then SW_RESTORE leaves the minimised or maximised
    // state before the position is checked.
    ShowWindow(window, SW_RESTORE);
    KeepInSight(window);
}

}  // namespace tk
