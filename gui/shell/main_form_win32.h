// TForm1: the configuration program's main window. A borderless, self-decorated window of
// 491 by 362 pixels, composed of its panels: the title frame, the account panel, the status
// panel, the service buttons and the notification icon. The window itself does the start-up
// steps, hands each notification back to the control it concerns and shuts everything down.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "common/runtime/product.h"
#include "common/runtime/program_folder.h"
#include "common/runtime/scoped_handle_win32.h"
#include "gui/data/account_editor.h"
#include "gui/data/adapter_list_win32.h"
#include "gui/data/ini_store.h"
#include "gui/data/list_guard.h"
#include "gui/data/service_control_win32.h"
#include "gui/data/status_display.h"
#include "gui/data/waiter_win32.h"
#include "gui/shell/account_panel_win32.h"
#include "gui/shell/main_layout.h"
#include "gui/shell/service_buttons_win32.h"
#include "gui/shell/start_up.h"
#include "gui/shell/status_panel_win32.h"
#include "gui/shell/title_frame_win32.h"
#include "gui/shell/tray_icon_win32.h"
#include "gui/toolkit/gdi_win32.h"
#include "gui/toolkit/hints_win32.h"
#include "gui/toolkit/window_win32.h"

class TForm1 : public tk::Window {
  public:
    TForm1();
    ~TForm1() override;

    // Construction: builds the window and the objects it draws with. False when start-up must
    // end (the notice has been shown and the application told to terminate).
    bool Construct();
    void Show();

  protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool CreateControls();
    void Wire();
    void OnFormActivate();
    StartUpSteps Steps();
    bool MakeListGuard();
    void EndSockets();
    void RequestClose();
    void OnFormClose();
    void WaitForPipeThread();
    // Runs an operation that a close waits for: a close meanwhile comes after it.
    void RunBusy(const std::function<void()>& operation);
    void OnImage11Click();

    bool constructed_ = false;
    bool activated_ = false;
    std::atomic<bool> shuttingDown_{false};
    bool closed_ = false;
    int busy_ = 0;
    bool closePending_ = false;
    bool winsockStarted_ = false;
    char installDir_[kProgramPathSize] = {};

    tk::Gdi<HFONT> formFont_, courier11_, courier12_, arial11_;
    tk::Hints hints_;
    TitleFrame title_;
    AccountPanel accounts_;
    StatusPanel status_;
    ServiceButtons services_;
    TrayIcon tray_;

    IniStore store_;
    SystemWaiter waiter_{true};
    SystemServiceControl scm_;
    SystemAdapterSource adapters_;
    std::unique_ptr<ListGuardEvent> statusEvent_;
    std::unique_ptr<PlainListGuard> pipeGuard_;
    std::unique_ptr<AccountEditor> editor_;
    PipeServerContext pipeContext_;
    ScopedHandle pipeThread_;
};
