// The screen cursor table: the program's two own cursors by number, the cursor each window
// shows, and the one the whole screen shows while a long operation runs.
#pragma once

#include <windows.h>

namespace tk {

constexpr int kBusyCursor = 1;
constexpr int kHandCursor = 2;

void SetCursorEntry(int number, HCURSOR cursor);
HCURSOR CursorEntry(int number);
// The cursor a window shows (0 = its class cursor).
void SetWindowCursor(HWND hwnd, int number);
// The cursor the whole screen shows while a long operation runs (0 = none).
void SetScreenCursor(int number);
// For WM_SETCURSOR: sets the screen cursor or the window's own one; true when it did.
bool ApplyCursor(HWND target);

}  // namespace tk
