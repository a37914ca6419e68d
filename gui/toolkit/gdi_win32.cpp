/*
 * Builds fonts from a face and height, and copies a bitmap onto a device context through a
 * temporary memory DC that holds it selected.
 */
#include "gui/toolkit/gdi_win32.h"

namespace tk {

HFONT MakeFont(const char* face, int height, bool bold) {
    LOGFONTA lf = {};
    lf.lfHeight = height;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}

void DrawBitmap(HDC hdc, HBITMAP bitmap, const RECT& to, bool stretch) {
    if (bitmap == nullptr) return;
    BITMAP info;
    // The bitmap's own size is the source rectangle when stretching and the copied size otherwise.
    GetObjectA(bitmap, sizeof(info), &info);
    MemoryDc memory(hdc);
    HGDIOBJ old = SelectObject(memory.get(), bitmap);
    if (stretch) {
        SetStretchBltMode(hdc, COLORONCOLOR);
        StretchBlt(hdc, to.left, to.top, to.right - to.left, to.bottom - to.top, memory.get(), 0, 0,
                   info.bmWidth, info.bmHeight, SRCCOPY);
    } else {
        BitBlt(hdc, to.left, to.top, info.bmWidth, info.bmHeight, memory.get(), 0, 0, SRCCOPY);
    }
    // The bitmap is selected out before MemoryDc deletes the memory DC at scope end.
    SelectObject(memory.get(), old);
}

}  // namespace tk
