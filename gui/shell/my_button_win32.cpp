/*
 * This is a self-drawn push button. Create registers the class and makes the frame brushes and the
 * caption font, PlaceAs positions, captions and hints it, and OnMessage routes window messages to
 * the paint and mouse handlers. Showing or resizing rebuilds a rounded frame region and clips the
 * window to a copy of it. Painting draws a row-by-row gradient when the button is enabled, then
 * the frame and the centred caption. pressed_ and leftDown_ track a press from mouse-down to
 * mouse-up, so that only a left press and release inside the enabled button calls onClick.
 */
#include "gui/shell/my_button_win32.h"

#include "gui/shell/button_gradient.h"
#include "gui/toolkit/cursors_win32.h"

namespace {
COLORREF ToColour(RowColour c) { return RGB(c.red, c.green, c.blue); }
}  // namespace

bool TMyButton::Create(HWND owner) {
    // COLOR_BTNFACE + 1 is the Win32 convention for a system-colour class brush. This face stays
    // visible when the button is disabled, because the gradient is then not drawn.
    RegisterWindowClass(kClassName, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    normalFrame_.Reset(CreateSolidBrush(ToColour(kButtonFrameNormal)));
    pressedFrame_.Reset(CreateSolidBrush(ToColour(kButtonFramePressed)));
    captionFont_.Reset(tk::MakeFont("Times New Roman", -11));
    // Creation fails before any window is made if a GDI object could not be created.
    if (!normalFrame_ || !pressedFrame_ || !captionFont_) return false;
    // The window has no WS_VISIBLE, so it stays hidden until PlaceAs shows it.
    return Window::Create(kClassName, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 169, 49, owner);
}

void TMyButton::Place(int x, int y, int width, int height) {
    if (hwnd_ != nullptr) MoveWindow(hwnd_, x, y, width, height, TRUE);
}

void TMyButton::PlaceAs(int id, const RECT& rect, const char* caption, tk::Hints& hints) {
    Place(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    SetWindowLongPtrA(hwnd_, GWLP_ID, id);
    tk::SetWindowCursor(hwnd_, tk::kHandCursor);
    SetCaption(caption);
    hints.AddWindow(hwnd_, caption);
    // Every placed button starts disabled until someone calls SetEnabled(true).
    SetEnabled(false);
    ShowWindow(hwnd_, SW_SHOW);
}

void TMyButton::SetCaption(const char* caption) {
    caption_ = caption != nullptr ? caption : "";
    // The window text is not drawn; it names the button for tools that read windows.
    if (hwnd_ != nullptr) SetWindowTextA(hwnd_, caption_.c_str());
    Repaint();
}

void TMyButton::SetEnabled(bool enabled) {
    if (hwnd_ == nullptr) return;
    EnableWindow(hwnd_, enabled ? TRUE : FALSE);
    // Clearing both press flags means a release that arrives after re-enabling cannot complete a
    // click that began before.
    if (!enabled) pressed_ = leftDown_ = false;
    Repaint();
}

void TMyButton::Repaint() {
    if (hwnd_ != nullptr) {
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void TMyButton::OnButtonShow() {
    RECT client;
    GetClientRect(hwnd_, &client);
    textRect_ = client;
    frameRegion_.Reset(
        CreateRoundRectRgn(0, 0, client.right, client.bottom, kCornerSize, kCornerSize));
    // A second region is needed because SetWindowRgn takes ownership of the region it is given on
    // success. This one is deleted here only on failure, while frameRegion_ is kept for painting.
    HRGN windowRegion =
        CreateRoundRectRgn(0, 0, client.right, client.bottom, kCornerSize, kCornerSize);
    if (windowRegion != nullptr && !SetWindowRgn(hwnd_, windowRegion, TRUE)) {
        DeleteObject(windowRegion);
    }
}

void TMyButton::OnButtonPaint(HDC hdc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    const int w = client.right;
    const int h = client.bottom;
    SetBkMode(hdc, TRANSPARENT);
    if (IsWindowEnabled(hwnd_)) {
        // Each row's line runs from the left edge at the previous row to the right edge at its
        // own row, in the row's gradient colour.
        MoveToEx(hdc, 0, 0, nullptr);
        for (int i = 0; i < h; ++i) {
            // Each row gets its own pen, which is selected only for its LineTo and deleted at
            // once, so no pen is left selected in the DC.
            HPEN pen = CreatePen(PS_SOLID, 1, ToColour(ButtonGradientColour(i)));
            HGDIOBJ old = SelectObject(hdc, pen);
            LineTo(hdc, w, i);
            MoveToEx(hdc, 0, i, nullptr);
            SelectObject(hdc, old);
            DeleteObject(pen);
        }
        SetTextColor(hdc, ToColour(kButtonCaptionEnabled));
    } else {
        SetTextColor(hdc, ToColour(kButtonCaptionDisabled));
    }
    if (frameRegion_) {
        // The frame brush switches while pressed_ is set, so the press is visible from mouse-down
        // to mouse-up.
        FrameRgn(hdc, frameRegion_.get(), pressed_ ? pressedFrame_.get() : normalFrame_.get(), 1,
                 1);
    }
    HGDIOBJ oldFont = SelectObject(hdc, captionFont_.get());
    RECT text = textRect_;
    DrawTextA(hdc, caption_.c_str(), static_cast<int>(caption_.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, oldFont);
}

void TMyButton::OnButtonMouseDown(bool left) {
    // Any mouse button sets pressed_ for the look, but only the left one sets leftDown_, and only
    // leftDown_ can lead to a click.
    pressed_ = true;
    if (left) leftDown_ = true;
    // Capture keeps the release coming to this window even if the mouse has left the button.
    SetCapture(hwnd_);
    Repaint();
}

void TMyButton::OnButtonMouseUp(bool left, LPARAM position) {
    // The press counts even if the capture was taken away meanwhile (an activation does that).
    const bool wasPressed = left ? leftDown_ : pressed_;
    if (left) leftDown_ = false;
    pressed_ = false;
    if (GetCapture() == hwnd_) ReleaseCapture();
    Repaint();
    RECT client;
    GetClientRect(hwnd_, &client);
    // Casting through short keeps coordinates left of or above the button negative, so PtInRect
    // rejects them instead of seeing large positive values.
    const POINT p = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    // A click is a press and a release of the left button over the button.
    if (left && wasPressed && PtInRect(&client, p) && IsWindowEnabled(hwnd_) && onClick) {
        onClick();
    }
}

void TMyButton::OnButtonClose() {
    frameRegion_.Reset();
    captionFont_.Reset();
    normalFrame_.Reset();
    pressedFrame_.Reset();
}

LRESULT TMyButton::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SHOWWINDOW:
            // wParam is nonzero when the window is being shown and zero when it is being hidden.
            if (wParam) OnButtonShow();
            break;
        case WM_SIZE:
            if (IsWindowVisible(hwnd_)) OnButtonShow();
            break;
        case WM_PAINT: {
            tk::PaintScope paint(hwnd_);
            OnButtonPaint(paint.dc());
            return 0;
        }
        case WM_ENABLE:
            Repaint();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            OnButtonMouseDown(message == WM_LBUTTONDOWN);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            OnButtonMouseUp(message == WM_LBUTTONUP, lParam);
            return 0;
        case WM_CAPTURECHANGED:
            // Only the pressed look is reset when another window takes capture; leftDown_ stays
            // set, so the later left release can still click.
            if (pressed_ && reinterpret_cast<HWND>(lParam) != hwnd_) {
                pressed_ = false;
                Repaint();
            }
            return 0;
        case WM_SETCURSOR:
            // Returning TRUE stops default handling from replacing the hand cursor.
            if (tk::ApplyCursor(hwnd_)) return TRUE;
            break;
        case WM_DESTROY:
            OnButtonClose();
            break;
    }
    return Window::OnMessage(message, wParam, lParam);
}
