// TDialogForm: the themed message dialog, shown on the window thread when the main window
// receives WM_SHOWDIALOG with a DialogRequest.
#pragma once

#include <windows.h>

#include "gui/shell/message_dialog.h"

constexpr UINT WM_SHOWDIALOG = WM_USER + 202;  // 1226; second parameter: DialogRequest*

// The dialog handler: builds, sizes and shows the dialog modally; returns when it has closed.
void ShowDialogRequest(DialogRequest& request);

// Delivers requests by a blocking send to their owner window, so that the dialog always runs
// on the window thread whichever thread asks.
class WindowDialogHost : public DialogHost {
  public:
    void ShowDialog(DialogRequest& request) override;
};

// MessageDialog with the owner window's host.
template <class... A>
int MessageDialog(HWND owner, int kind, const char* caption, const char* format, const A&... args) {
    WindowDialogHost host;
    return MessageDialog(host, reinterpret_cast<uintptr_t>(owner), kind, caption, format, args...);
}

// The open dialog's window, or null.
HWND OpenDialogWindow();
