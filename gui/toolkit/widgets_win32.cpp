/*
 * Three self-registered window classes built on Window: a label drawing its own single-line text,
 * optionally over a background painted by a parent-supplied painter; an image showing a bitmap or
 * icon that fires onClick on a completed click; and a bordered panel. Each Create registers its
 * class first, which returns early once it exists. Label and Image pass WM_SETCURSOR to
 * ApplyCursor, so screen and per-window cursor numbers apply to them.
 */
#include "gui/toolkit/widgets_win32.h"

#include "gui/toolkit/control_win32.h"
#include "gui/toolkit/cursors_win32.h"

namespace tk {

namespace {
const char kLabelClass[] = "TLabel";
const char kImageClass[] = "TImage";
const char kPanelClass[] = "TPanel";

void Repaint(HWND hwnd) {
    if (hwnd != nullptr) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
}  // namespace

bool Label::Create(HWND parent, int x, int y, int width, int height, const char* text, HFONT font,
                   COLORREF colour) {
    font_ = font;
    colour_ = colour;
    // Null background brush: the label paints every pixel in WM_PAINT and answers WM_ERASEBKGND
    // with 1.
    RegisterWindowClass(kLabelClass, nullptr);
    return Window::Create(kLabelClass, text, WS_CHILD | WS_VISIBLE, 0, x, y, width, height, parent);
}

void Label::SetColour(COLORREF colour) {
    colour_ = colour;
    Repaint(hwnd_);
}

void Label::SetText(const char* text) {
    if (hwnd_ != nullptr) SetWindowTextA(hwnd_, text);
}

LRESULT Label::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PaintScope paint(hwnd_);
            HDC hdc = paint.dc();
            RECT client = paint.client();
            if (background_) {
                POINT origin = {0, 0};
                // Shifting the viewport by the label's negative origin in its parent lets the
                // painter draw in parent coordinates; a label at (40, 10) makes parent point (40,
                // 10) land at its (0, 0).
                MapWindowPoints(hwnd_, GetParent(hwnd_), &origin, 1);
                POINT old;
                SetViewportOrgEx(hdc, -origin.x, -origin.y, &old);
                background_(hdc);
                // The origin is restored first, so the text is drawn in the label's own
                // coordinates.
                SetViewportOrgEx(hdc, old.x, old.y, nullptr);
            } else {
                FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
            }
            char text[512];
            const int n = GetText(hwnd_, text, sizeof(text));
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, colour_);
            HGDIOBJ old =
                SelectObject(hdc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
            // DT_NOPREFIX shows an ampersand as itself instead of underlining the next character.
            DrawTextA(hdc, text, n, &client, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(hdc, old);
            return 0;
        }
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProcA(hwnd_, message, wParam, lParam);
            // The default handler stores the text, then the label is invalidated without erasing
            // so the next WM_PAINT shows it.
            InvalidateRect(hwnd_, nullptr, FALSE);
            return r;
        }
        case WM_NCHITTEST:
            // HTTRANSPARENT passes the mouse to the window beneath in the same thread.
            if (mouseTransparent_) return HTTRANSPARENT;
            break;
        case WM_SETCURSOR:
            if (ApplyCursor(hwnd_)) return TRUE;
            break;
        case WM_LBUTTONUP:
            if (onClick) onClick();
            return 0;
    }
    return Window::OnMessage(message, wParam, lParam);
}

bool Image::Create(HWND parent, int x, int y, int width, int height) {
    RegisterWindowClass(kImageClass, nullptr);
    return Window::Create(kImageClass, "", WS_CHILD | WS_VISIBLE, 0, x, y, width, height, parent);
}

void Image::SetBitmap(HBITMAP bitmap, bool stretch) {
    // Reset deletes the bitmap held before; the new one is owned from here on.
    bitmap_.Reset(bitmap);
    stretch_ = stretch;
    if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

void Image::SetIcon(HICON icon) {
    if (icon_ != nullptr) DestroyIcon(icon_);
    icon_ = icon;
    if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT Image::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PaintScope paint(hwnd_);
            const RECT& client = paint.client();
            FillRect(paint.dc(), &client, GetSysColorBrush(COLOR_BTNFACE));
            if (bitmap_) {
                DrawBitmap(paint.dc(), bitmap_.get(), client, stretch_);
            } else if (icon_ != nullptr) {
                DrawIconEx(paint.dc(), 0, 0, icon_, client.right, client.bottom, 0, nullptr,
                           DI_NORMAL);
            }
            return 0;
        }
        case WM_SETCURSOR:
            if (ApplyCursor(hwnd_)) return TRUE;
            break;
        case WM_LBUTTONDOWN:
            // Capture keeps the button-up coming here even when released outside, so pressed_ is
            // always reset.
            pressed_ = true;
            SetCapture(hwnd_);
            return 0;
        case WM_LBUTTONUP: {
            const bool wasPressed = pressed_;
            pressed_ = false;
            if (GetCapture() == hwnd_) ReleaseCapture();
            RECT client;
            GetClientRect(hwnd_, &client);
            // Signed 16-bit coordinates can be negative under capture; PtInRect then rejects them,
            // so releasing outside cancels the click.
            const POINT p = {static_cast<short>(LOWORD(lParam)),
                             static_cast<short>(HIWORD(lParam))};
            if (wasPressed && PtInRect(&client, p) && onClick) onClick();
            return 0;
        }
        case WM_DESTROY:
            // The image owns its icon; the bitmap is freed by Gdi when the object ends.
            SetIcon(nullptr);
            break;
    }
    return Window::OnMessage(message, wParam, lParam);
}

bool Panel::Create(HWND parent, int x, int y, int width, int height) {
    // A system colour index plus 1 as the brush makes that colour the background.
    RegisterWindowClass(kPanelClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    return Window::Create(kPanelClass, "",
                          WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
                          x, y, width, height, parent);
}

}  // namespace tk
