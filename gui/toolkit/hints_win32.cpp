/*
 * Wraps one topmost tool-tip window that Create makes once, to which tools are then added: a whole
 * child window identified by its handle, or a rectangle of a window identified by an id. Every
 * other call does nothing while Create has not succeeded.
 */
#include "gui/toolkit/hints_win32.h"

#include <commctrl.h>

namespace tk {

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
    // The first-version structure size is given, so only the older fields are passed.
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    // TTF_SUBCLASS lets the tool-tip watch the tool's mouse messages itself, so no relaying is
    // needed.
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

}  // namespace tk
