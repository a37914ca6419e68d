// The notification-area icon and what it does for the window: minimising into it, bringing the
// window back with a click of either button, and coming back itself after Explorer restarts.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "gui/shell/tray_state.h"

class TrayIcon {
  public:
    TrayIcon();
    ~TrayIcon();

    // The window the icon belongs to. Learns Explorer's restart message and lets it through
    // the message filter of an elevated window (Vista and later).
    void Attach(HWND form, const std::atomic<bool>* shuttingDown);
    // Puts the icon into the notification area; nothing once shutdown has begun.
    void AddIcon(const char* iconName);
    void RemoveIcon();
    // The minimise mark: the window goes into the icon; without one it stays on the taskbar.
    void Minimise();
    // WM_TRAYNOTIFY and Explorer's restart; true when the message was one of them.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    HWND form_ = nullptr;
    const std::atomic<bool>* shuttingDown_ = nullptr;
    UINT taskbarCreated_ = 0;
    std::unique_ptr<NotifyArea> area_;
    std::unique_ptr<TrayState> state_;
};
