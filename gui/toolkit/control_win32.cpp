/*
 * Creates controls of the platform's classes and routes a parent's notifications back to the
 * Control objects they concern. Control::Create stores the object as a window property on its
 * handle. Reflect, called by the parent, finds the control's handle from the message and reads
 * that property. It then calls OnReflected, which answers WM_COMMAND and WM_NOTIFY through the
 * callbacks and colour messages through SetColours. The destructor removes the property, so later
 * messages reach no destroyed object.
 */
#include "gui/toolkit/control_win32.h"

namespace tk {

namespace {

const char kReflectedProperty[] = "vk.reflected";

// The control a notification concerns; null for any other message.
HWND ConcernedControl(UINT message, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            return reinterpret_cast<HWND>(lParam);  // null for menus and accelerators
        case WM_NOTIFY:
            return lParam != 0 ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : nullptr;
        case WM_DRAWITEM: {
            const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Owner-drawn menu items have no control window and are not reflected.
            return item != nullptr && item->CtlType != ODT_MENU ? item->hwndItem : nullptr;
        }
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<HWND>(lParam);
    }
    return nullptr;
}

bool IsColourMessage(UINT message) {
    // Relies on the WM_CTLCOLOR* messages being numbered as one contiguous range.
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

}  // namespace

HWND CreateControl(const ControlSpec& spec) {
    // For a child window the menu argument carries the control's identifier.
    HWND hwnd = CreateWindowExA(
        spec.exStyle, spec.className, spec.text, spec.style | WS_CHILD | WS_VISIBLE, spec.x, spec.y,
        spec.width, spec.height, spec.parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), GetModuleHandleA(nullptr), nullptr);
    if (hwnd != nullptr && spec.font != nullptr) {
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(spec.font), FALSE);
    }
    return hwnd;
}

int GetText(HWND hwnd, char* out, int capacity) {
    if (capacity <= 0) return 0;
    // The buffer is cleared first, so a null window or a failed read leaves an empty string.
    out[0] = '\0';
    if (hwnd == nullptr) return 0;
    return GetWindowTextA(hwnd, out, capacity);
}

void SetReflected(HWND control, Reflected* owner) {
    if (control == nullptr) return;
    if (owner == nullptr) {
        RemovePropA(control, kReflectedProperty);
    } else {
        SetPropA(control, kReflectedProperty, reinterpret_cast<HANDLE>(owner));
    }
}

bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    HWND control = ConcernedControl(message, lParam);
    if (control == nullptr) return false;
    Reflected* owner = reinterpret_cast<Reflected*>(GetPropA(control, kReflectedProperty));
    return owner != nullptr && owner->OnReflected(message, wParam, lParam, result);
}

Control::~Control() {
    // The window may already be gone with its parent; the property is removed only from a live
    // window.
    if (hwnd_ != nullptr && IsWindow(hwnd_)) SetReflected(hwnd_, nullptr);
}

bool Control::Create(const ControlSpec& spec) {
    hwnd_ = CreateControl(spec);
    // SetReflected ignores a null handle, so a failed creation registers nothing.
    SetReflected(hwnd_, this);
    return hwnd_ != nullptr;
}

void Control::SetColours(COLORREF text, int backgroundSysColour) {
    coloured_ = true;
    text_ = text;
    background_ = backgroundSysColour;
}

bool Control::OnReflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (!onCommand) return false;
        onCommand(HIWORD(wParam));
        *result = 0;
        return true;
    }
    if (message == WM_NOTIFY) {
        return onNotify && onNotify(reinterpret_cast<NMHDR*>(lParam), result);
    }
    // Without SetColours the colour message goes unhandled and the parent's default applies; the
    // brush is a system brush and is not freed.
    if (IsColourMessage(message) && coloured_) {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        SetBkColor(hdc, GetSysColor(background_));
        SetTextColor(hdc, text_);
        *result = reinterpret_cast<LRESULT>(GetSysColorBrush(background_));
        return true;
    }
    return false;
}

}  // namespace tk
