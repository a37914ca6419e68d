#include "gui/shell/tray_icon_win32.h"

#include <shellapi.h>

#include "common/runtime/product.h"
#include "gui/shell/main_layout.h"
#include "gui/shell/program_resources_win32.h"
#include "gui/toolkit/placement_win32.h"

namespace {

constexpr DWORD kMessageFilterAdd = 1;  // MSGFLT_ADD
using ChangeWindowMessageFilterFunction = BOOL(WINAPI*)(UINT message, DWORD flag);

// Lets message through to the windows of an elevated process from the user's Explorer. The
// function exists from Vista on; XP has no such filter.
void LetThrough(UINT message) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    FARPROC found =
        user32 != nullptr ? GetProcAddress(user32, "ChangeWindowMessageFilter") : nullptr;
    if (found == nullptr) return;
    auto change =
        reinterpret_cast<ChangeWindowMessageFilterFunction>(reinterpret_cast<void*>(found));
    change(message, kMessageFilterAdd);
}

// The one icon of the window in the system's notification area.
class SystemNotifyArea : public NotifyArea {
  public:
    SystemNotifyArea(HWND form, const char* iconName) : form_(form), iconName_(iconName) {}

    bool PutIcon() override {
        HICON icon = LoadProgramIcon(iconName_, 16);
        if (icon == nullptr) return false;
        NOTIFYICONDATAA data = Record();
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = WM_TRAYNOTIFY;
        data.hIcon = icon;
        lstrcpynA(data.szTip, kWindowTitle, sizeof(data.szTip));
        const bool added = Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
        DestroyIcon(icon);  // the system keeps its own copy
        return added;
    }
    // Changing nothing succeeds only for an icon that is there.
    bool HasIcon() override {
        NOTIFYICONDATAA data = Record();
        data.uFlags = NIF_TIP;
        lstrcpynA(data.szTip, kWindowTitle, sizeof(data.szTip));
        return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
    }
    void TakeIcon() override {
        NOTIFYICONDATAA data = Record();
        Shell_NotifyIconA(NIM_DELETE, &data);
    }

  private:
    NOTIFYICONDATAA Record() const {
        NOTIFYICONDATAA data = {};
        data.cbSize = NOTIFYICONDATAA_V2_SIZE;
        data.hWnd = form_;
        data.uID = kTrayIconId;
        return data;
    }

    HWND form_;
    const char* iconName_;
};

}  // namespace

TrayIcon::TrayIcon() = default;
TrayIcon::~TrayIcon() = default;

void TrayIcon::Attach(HWND form, const std::atomic<bool>* shuttingDown) {
    form_ = form;
    shuttingDown_ = shuttingDown;
    taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
    if (taskbarCreated_ != 0) LetThrough(taskbarCreated_);
}

void TrayIcon::AddIcon(const char* iconName) {
    if (shuttingDown_ != nullptr && shuttingDown_->load()) return;
    area_.reset(new SystemNotifyArea(form_, iconName));
    state_.reset(new TrayState(*area_));
    state_->Show();
}

void TrayIcon::RemoveIcon() {
    if (state_) {
        state_->Hide();
    } else {
        SystemNotifyArea(form_, nullptr).TakeIcon();  // harmless without an icon
    }
}

void TrayIcon::Minimise() {
    ShowWindow(form_, SW_MINIMIZE);
    // Without a notification icon the taskbar button stays, so the program stays reachable.
    if (state_ && state_->MinimiseHides()) ShowWindow(form_, SW_HIDE);
}

bool TrayIcon::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TRAYNOTIFY) {
        // Sent by Explorer, another process: only the icon's number and a mouse message count.
        if (wParam == kTrayIconId && TrayState::Restores(static_cast<UINT>(lParam))) {
            tk::BringBack(form_);
            SetForegroundWindow(form_);
        }
        return true;
    }
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // Explorer restarted: the icon must be put in again.
        if (state_ && !(shuttingDown_ != nullptr && shuttingDown_->load())) {
            state_->ExplorerRestarted();
        }
        return true;
    }
    return false;
}
