/*
 * Ties a platform window to a C++ object: Create passes this through CreateWindowExA, Procedure
 * stores it in GWLP_USERDATA on WM_NCCREATE, and later messages go to the virtual OnMessage. On
 * WM_NCDESTROY OnFinalMessage runs, then the link is cut and hwnd_ becomes null.
 */
#include "gui/toolkit/window_win32.h"

namespace tk {

Window::~Window() { Destroy(); }

bool Window::RegisterWindowClass(const char* name, HBRUSH background, UINT classStyle) {
    WNDCLASSA existing;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // An existing class of that name is reused as is, so the first registration's background and
    // style win.
    if (GetClassInfoA(instance, name, &existing)) return true;
    WNDCLASSA wc = {};
    wc.style = classStyle;
    wc.lpfnWndProc = &Window::Procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

bool Window::Create(const char* className, const char* text, DWORD style, DWORD exStyle, int x,
                    int y, int width, int height, HWND parentOrOwner, int id) {
    // For child windows the menu parameter carries the control id.
    HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr;
    HWND created = CreateWindowExA(exStyle, className, text, style, x, y, width, height,
                                   parentOrOwner, menu, GetModuleHandleA(nullptr), this);
    return created != nullptr;
}

void Window::Destroy() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

LRESULT Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* self = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Messages arriving before WM_NCCREATE have no object yet and go to the default handler.
    if (self == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    const LRESULT result = self->OnMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        self->OnFinalMessage();
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

}  // namespace tk
