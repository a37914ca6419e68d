// What the window tests use to look at windows from outside: screen pixels, window rectangles
// and texts, waiting for a state, and a program started from an installation folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace probe {

// The window tests need an X display (tools/test.sh starts Xvfb).
inline bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

#define VK_REQUIRE_DISPLAY() \
    if (!probe::HaveDisplay()) GTEST_SKIP() << "no X display (DISPLAY is not set)"

inline void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Polls (pumping this thread's messages) until done() or the time is up.
inline bool WaitFor(const std::function<bool()>& done, DWORD milliseconds = 10000) {
    const DWORD start = GetTickCount();
    for (;;) {
        Pump();
        if (done()) return true;
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(20);
    }
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline Rgb ToRgb(COLORREF c) { return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; }

// The pixel on the screen, as the user sees it.
inline Rgb ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return ToRgb(c);
}

// The pixel at (x, y) of a window's own coordinates.
inline Rgb WindowPixel(HWND hwnd, int x, int y) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return ScreenPixel(r.left + x, r.top + y);
}

// A child's rectangle relative to the top-level window's top-left corner.
inline RECT RectIn(HWND window, HWND child) {
    RECT outer, inner;
    GetWindowRect(window, &outer);
    GetWindowRect(child, &inner);
    return RECT{inner.left - outer.left, inner.top - outer.top, inner.right - inner.left,
                inner.bottom - inner.top};  // left, top, width, height
}

inline std::string Text(HWND hwnd) {
    char text[1024] = {};
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

inline LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// A press and release of the left button at (x, y) of the window's client area.
inline void Click(HWND hwnd, int x, int y) {
    PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    PostMessageA(hwnd, WM_LBUTTONUP, 0, Point(x, y));
}

struct TopLevelSearch {
    const char* className;
    DWORD processId;
    HWND found;
};

inline BOOL CALLBACK MatchTopLevel(HWND hwnd, LPARAM p) {
    TopLevelSearch& s = *reinterpret_cast<TopLevelSearch*>(p);
    char name[64];
    GetClassNameA(hwnd, name, sizeof(name));
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (lstrcmpiA(name, s.className) == 0 && IsWindowVisible(hwnd) &&
        (s.processId == 0 || pid == s.processId)) {
        s.found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The first visible top-level window of a class, optionally of one process.
inline HWND FindTopLevel(const char* className, DWORD processId = 0) {
    TopLevelSearch search = {className, processId, nullptr};
    EnumWindows(&MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace probe
