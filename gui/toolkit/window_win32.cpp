#include "gui/toolkit/window_win32.h"

#include <commctrl.h>

#include <map>

namespace tk {

Window::~Window() { Destroy(); }

bool Window::RegisterWindowClass(const char* name, HBRUSH background, UINT classStyle) {
    WNDCLASSA existing;
    HINSTANCE instance = GetModuleHandleA(nullptr);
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
    if (self == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    const LRESULT result = self->OnMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        self->OnFinalMessage();
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

HWND CreateControl(const ControlSpec& spec) {
    HWND hwnd = CreateWindowExA(
        spec.exStyle, spec.className, spec.text, spec.style | WS_CHILD | WS_VISIBLE, spec.x, spec.y,
        spec.width, spec.height, spec.parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), GetModuleHandleA(nullptr), nullptr);
    if (hwnd != nullptr && spec.font != nullptr) {
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(spec.font), FALSE);
    }
    return hwnd;
}

HFONT MakeFont(const char* face, int height, bool bold) {
    LOGFONTA lf = {};
    lf.lfHeight = height;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}

int GetText(HWND hwnd, char* out, int capacity) {
    if (capacity <= 0) return 0;
    out[0] = '\0';
    if (hwnd == nullptr) return 0;
    return GetWindowTextA(hwnd, out, capacity);
}

Hints::~Hints() {
    if (tip_ != nullptr) DestroyWindow(tip_);
}

bool Hints::Create(HWND owner) {
    tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
    return tip_ != nullptr;
}

void Hints::AddWindow(HWND tool, const char* text) {
    if (tip_ == nullptr || tool == nullptr) return;
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = GetParent(tool);
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = const_cast<char*>(text);
    SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void Hints::AddRect(HWND window, UINT id, const RECT& rect, const char* text) {
    if (tip_ == nullptr) return;
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = window;
    ti.uId = id;
    ti.rect = rect;
    ti.lpszText = const_cast<char*>(text);
    SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void Hints::Activate(bool on) {
    if (tip_ != nullptr) SendMessageA(tip_, TTM_ACTIVATE, on ? TRUE : FALSE, 0);
}

namespace {
HCURSOR cursorTable[3];
int screenCursor = 0;
const char kCursorProperty[] = "vk.cursor";
bool terminated = false;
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

void ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the main loop still needs it
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void RunModal(HWND window, HWND owner) {
    const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    MSG msg;
    while (IsWindow(window)) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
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
