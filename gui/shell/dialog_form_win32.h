// TDialogForm: the themed message dialog, shown on the owner window's thread: at once when
// MessageDialog is called there, otherwise when the owner receives WM_SHOWDIALOG with the token
// of a request that MessageDialog of this process keeps for the time of the call.
#pragma once

#include <windows.h>

#include "gui/shell/message_dialog.h"

constexpr UINT WM_SHOWDIALOG = WM_USER + 202;  // 1226; a private message: a request's token

// The dialog handler: builds, sizes and shows the dialog modally; returns when it has closed.
// An owner that is hidden or minimised is brought back first, so that the dialog opens where
// the user sees it and the owner is never left disabled behind a dialog nobody can see.
void ShowDialogRequest(DialogRequest& request);

// The owner's handling of WM_SHOWDIALOG: shows the request of that token; a message of
// another program, or a token that is not kept, does nothing.
void OnShowDialogMessage(WPARAM token, LPARAM stamp);

// Shows requests on their owner's window thread, whichever thread asks: from another thread by
// a blocking send of the request's token.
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
