// The notification-area icon and what it does for the window: minimising into it, bringing the
// window back, and coming back itself after Explorer restarts.
#pragma once

#include <windows.h>

#include <atomic>

class TrayIcon {
  public:
    // The window the icon belongs to; learns Explorer's restart message.
    void Attach(HWND form, const std::atomic<bool>* shuttingDown);
    // Puts the icon into the notification area (again after an Explorer restart); nothing once
    // shutdown has begun.
    void AddIcon(const char* iconName);
    void RemoveIcon();
    // The minimise mark: the window goes into the icon; without one it stays on the taskbar.
    void Minimise();
    // WM_TRAYNOTIFY and Explorer's restart; true when the message was one of them.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    void Restore();

    HWND form_ = nullptr;
    const std::atomic<bool>* shuttingDown_ = nullptr;
    UINT taskbarCreated_ = 0;
    const char* iconName_ = nullptr;  // while the icon is wanted
    bool added_ = false;
};
