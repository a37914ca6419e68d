// The four service buttons ("Install Service", "Uninstall Service", "Start Service", "Stop
// Service"). The service management decides what a click does and which buttons the service's
// state enables; the buttons are its screen.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "gui/data/service_manager.h"
#include "gui/shell/my_button_win32.h"
#include "gui/toolkit/hints_win32.h"

class ServiceButtons {
  public:
    ServiceButtons();
    ~ServiceButtons();

    // The buttons, hidden until Place.
    bool Create(HWND form);
    void Place(tk::Hints& hints);
    // From here on the buttons act, for the service of the installation in installDir.
    void Attach(ServiceControlManager& scm, Waiter& waiter, const char* installDir);
    // Sets the buttons from the service's state, as at start-up.
    void ShowState();

    // What the service commands ask of the rest of the window.
    std::function<void()> onRefreshAccountList, onResetMessageLine;
    // Runs an operation that a close of the window waits for.
    std::function<void(const std::function<void()>& operation)> runBusy;

    enum Button { kInstall, kUninstall, kStart, kStop, kCount };

  private:
    void OnClick(ServiceCommandId command);

    HWND form_ = nullptr;
    TMyButton buttons_[kCount];
    std::unique_ptr<ServiceScreen> screen_;
    std::unique_ptr<ServiceManager> services_;
};
