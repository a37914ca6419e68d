#include "gui/shell/tray_icon_win32.h"

#include <shellapi.h>

#include "common/runtime/product.h"
#include "gui/shell/main_layout.h"
#include "gui/shell/program_resources_win32.h"

namespace {

NOTIFYICONDATAA IconRecord(HWND form) {
    NOTIFYICONDATAA data = {};
    data.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = form;
    data.uID = kTrayIconId;
    return data;
}

}  // namespace

void TrayIcon::Attach(HWND form, const std::atomic<bool>* shuttingDown) {
    form_ = form;
    shuttingDown_ = shuttingDown;
    taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
}

void TrayIcon::AddIcon(const char* iconName) {
    if (shuttingDown_ != nullptr && shuttingDown_->load()) return;
    iconName_ = iconName;
    HICON icon = LoadProgramIcon(iconName, 16);
    if (icon == nullptr) return;
    NOTIFYICONDATAA data = IconRecord(form_);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAYNOTIFY;
    data.hIcon = icon;
    lstrcpynA(data.szTip, kWindowTitle, sizeof(data.szTip));
    if (Shell_NotifyIconA(NIM_ADD, &data)) added_ = true;
    DestroyIcon(icon);
}

void TrayIcon::RemoveIcon() {
    NOTIFYICONDATAA data = IconRecord(form_);
    Shell_NotifyIconA(NIM_DELETE, &data);
    added_ = false;
    iconName_ = nullptr;
}

void TrayIcon::Minimise() {
    ShowWindow(form_, SW_MINIMIZE);
    // Without a notification icon the taskbar button stays, so the program stays reachable.
    if (added_) ShowWindow(form_, SW_HIDE);
}

void TrayIcon::Restore() {
    ShowWindow(form_, SW_SHOW);
    ShowWindow(form_, SW_RESTORE);
    SetForegroundWindow(form_);
}

bool TrayIcon::OnMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_TRAYNOTIFY) {
        if (static_cast<UINT>(lParam) == WM_RBUTTONDOWN) Restore();
        return true;
    }
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // Explorer restarted: the icon must be added again.
        if (iconName_ != nullptr) AddIcon(iconName_);
        return true;
    }
    return false;
}
