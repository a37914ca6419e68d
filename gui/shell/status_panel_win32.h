// The status panel (Panel1, over the adapter tree): the service's state line (Label4), the
// message line (Label6) and the provider's logo (Image6). The status display shows its changes
// here and on the account list's items: the pipe thread hands them over, and the panel applies
// them on the window thread when their token arrives.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

#include "gui/data/status_display.h"
#include "gui/toolkit/hints_win32.h"
#include "gui/toolkit/list_view_win32.h"
#include "gui/toolkit/widgets_win32.h"

class StatusPanel : public tk::Panel {
  public:
    StatusPanel();
    ~StatusPanel() override;

    bool Create(HWND form, tk::Hints& hints, HFONT font);
    // From here on status messages are shown: on the lines and on list's items (ListView1).
    void Attach(tk::ListView* list, const std::atomic<bool>* shuttingDown);
    // Where the pipe thread hands its changes; null before Attach.
    StatusHandOver* Display() { return display_.get(); }
    // Applies the changes posted so far, while the window handles nothing else (shutdown).
    void ApplyPosted();
    // The message line back to "..." in black with the normal cursor.
    void SetMessageLineIdle();

    // A click on the message line (after it went back to "...") and on the logo.
    std::function<void()> onOpenLog, onOpenSite;

  protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void OnLabel6Click();

    tk::Label label4_, label6_;
    tk::Image image6_;
    std::unique_ptr<StatusScreen> screen_;
    std::unique_ptr<StatusHandOver> display_;
};
