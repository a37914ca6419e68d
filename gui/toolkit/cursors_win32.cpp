/*
 * Keeps the program's own cursors in a table by number, records as a window property which number
 * each window shows, and holds one screen-wide number that overrides them all. Window procedures
 * call ApplyCursor on WM_SETCURSOR: the screen cursor wins when it has an entry, otherwise the
 * window's property picks one.
 */
#include "gui/toolkit/cursors_win32.h"

namespace tk {

namespace {
// Only indices 1 and 2 are read or written, so number 0 always yields null.
HCURSOR cursorTable[3];
int screenCursor = 0;
const char kCursorProperty[] = "vk.cursor";
}  // namespace

void SetCursorEntry(int number, HCURSOR cursor) {
    if (number >= 1 && number <= 2) cursorTable[number] = cursor;
}

HCURSOR CursorEntry(int number) {
    return number >= 1 && number <= 2 ? cursorTable[number] : nullptr;
}

void SetWindowCursor(HWND hwnd, int number) {
    if (hwnd == nullptr) return;
    if (number == 0) {
        RemovePropA(hwnd, kCursorProperty);
    } else {
        SetPropA(hwnd, kCursorProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(number)));
    }
}

void SetScreenCursor(int number) {
    screenCursor = number;
    POINT p;
    // Setting a cursor that has no entry still nudges the pointer, so the previous screen cursor
    // is dropped at once.
    if (GetCursorPos(&p)) SetCursorPos(p.x, p.y);  // makes the system ask for the cursor again
    if (number != 0 && CursorEntry(number) != nullptr) SetCursor(CursorEntry(number));
}

bool ApplyCursor(HWND target) {
    HCURSOR cursor = CursorEntry(screenCursor);
    if (cursor == nullptr) {
        const int number =
            static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(target, kCursorProperty)));
        cursor = CursorEntry(number);
    }
    if (cursor == nullptr) return false;
    SetCursor(cursor);
    return true;
}

}  // namespace tk
