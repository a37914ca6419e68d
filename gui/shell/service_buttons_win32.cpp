/*
 * Builds the four service command buttons in one column and connects them to a ServiceManager.
 * Create makes the buttons, and Place lays them out from kButtons and binds each click to its
 * command. Attach then creates the ButtonsScreen through which the manager enables buttons, asks
 * questions and shows notices. Clicks and ShowState do nothing before Attach. A click calls the
 * manager's matching handler, passed through runBusy when that is set.
 */
#include "gui/shell/service_buttons_win32.h"

#include "gui/shell/dialog_form_win32.h"
#include "gui/shell/main_layout.h"
#include "gui/toolkit/cursors_win32.h"

namespace {

struct ButtonSpec {
    int id;
    int top;
    const char* caption;
    ServiceCommandId command;
};
// In the order they are placed; all in one column at the window's right edge.
const ButtonSpec kButtons[] = {
    {kIdButtonInstall, 240, "Install Service", kCommandInstall},
    {kIdButtonUninstall, 270, "Uninstall Service", kCommandUninstall},
    {kIdButtonStart, 300, "Start Service", kCommandStart},
    {kIdButtonStop, 330, "Stop Service", kCommandStop},
};

// The buttons as the service management's screen.
class ButtonsScreen : public ServiceScreen {
  public:
    ButtonsScreen(HWND form, TMyButton* buttons, ServiceButtons& owner)
        : form_(form), buttons_(buttons), owner_(owner) {}

    void SetBusyCursor(bool busy) override { tk::SetScreenCursor(busy ? tk::kBusyCursor : 0); }
    void SetServiceButtons(bool install, bool uninstall, bool start, bool stop) override {
        buttons_[ServiceButtons::kInstall].SetEnabled(install);
        buttons_[ServiceButtons::kUninstall].SetEnabled(uninstall);
        buttons_[ServiceButtons::kStart].SetEnabled(start);
        buttons_[ServiceButtons::kStop].SetEnabled(stop);
    }
    void Notice(const char* text, const char* caption) override {
        MessageDialog(form_, ::Notice, caption, "%s", text);
    }
    bool Question(const char* text) override {
        // Only an answer of "Ja", the result 1, counts as yes.
        return MessageDialog(form_, ::Question, nullptr, "%s", text) == 1;
    }
    void RefreshAccountList() override {
        if (owner_.onRefreshAccountList) owner_.onRefreshAccountList();
    }
    void ResetMessageLine() override {
        if (owner_.onResetMessageLine) owner_.onResetMessageLine();
    }

  private:
    HWND form_;
    TMyButton* buttons_;
    ServiceButtons& owner_;
};

}  // namespace

ServiceButtons::ServiceButtons() = default;
ServiceButtons::~ServiceButtons() = default;

bool ServiceButtons::Create(HWND form) {
    form_ = form;
    bool complete = true;
    // The Create call comes first in the expression, so every button is still created after an
    // earlier one fails; the result is false if any failed.
    for (TMyButton& button : buttons_) complete = button.Create(form) && complete;
    return complete;
}

void ServiceButtons::Place(tk::Hints& hints) {
    for (int i = 0; i < kCount; ++i) {
        const ButtonSpec& spec = kButtons[i];
        // Each button is 100 by 20 pixels and sits 12 pixels in from the window's right edge; for
        // example, the first one spans y 240 to 260.
        const RECT rect = {kFormWidth - 112, spec.top, kFormWidth - 12, spec.top + 20};
        buttons_[i].PlaceAs(spec.id, rect, spec.caption, hints);
        const ServiceCommandId command = spec.command;
        // The command is copied into the lambda, so each button keeps its own command.
        buttons_[i].onClick = [this, command] { OnClick(command); };
    }
}

void ServiceButtons::Attach(ServiceControlManager& scm, Waiter& waiter, const char* installDir) {
    // The screen is made before the manager because the manager is given *screen_.
    screen_.reset(new ButtonsScreen(form_, buttons_, *this));
    services_.reset(new ServiceManager(scm, waiter, *screen_, installDir));
}

void ServiceButtons::ShowState() {
    if (services_) services_->ShowServiceState(kServiceName, true, kCommandNone);
}

void ServiceButtons::OnClick(ServiceCommandId command) {
    if (!services_) return;
    // The buttons' own handlers: Uninstall asks first, Stop resets the message line after.
    auto run = [this, command] {
        switch (command) {
            case kCommandInstall:
                services_->OnInstallServiceClick();
                break;
            case kCommandUninstall:
                services_->OnUninstallServiceClick();
                break;
            case kCommandStart:
                services_->OnStartServiceClick();
                break;
            case kCommandStop:
                services_->OnStopServiceClick();
                break;
            case kCommandNone:
                break;
        }
    };
    // runBusy receives the work as a callable and decides when to run it. Without runBusy the
    // command runs at once.
    if (runBusy) {
        runBusy(run);
    } else {
        run();
    }
}
