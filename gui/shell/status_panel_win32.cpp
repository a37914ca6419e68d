/*
 * Builds the status panel's two lines and logo as children of the form and connects them to the
 * status display. Attach wraps the labels and the account list in a StatusView, then gives a
 * StatusHandOver that view plus a callback that posts kStatusToken to the panel. OnMessage passes
 * each arriving token to Apply on the window thread, and ApplyPosted drains tokens still queued. A
 * click on the message line only acts while its text is at least four characters long.
 */
#include "gui/shell/status_panel_win32.h"

#include "gui/resources/resource_ids.h"
#include "gui/shell/links_win32.h"
#include "gui/shell/main_layout.h"
#include "gui/shell/program_resources_win32.h"
#include "gui/toolkit/control_win32.h"
#include "gui/toolkit/cursors_win32.h"
#include "gui/toolkit/private_message_win32.h"

namespace {

// The token travels in wParam; OnMessage applies it only when tk::IsPrivate accepts lParam, so any
// other message with this number changes nothing.
const UINT kStatusToken = WM_APP + 2;  // a private message: a token of the hand-over
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
// The labels sit at x 6 and are kPanelWidth - 12 wide, so 357 - 12 = 345 pixels, leaving 6 pixels
// free on each side.
constexpr int kPanelWidth = 357;

// The two lines and the account list's items, as the status display changes them.
class StatusView : public StatusScreen {
  public:
    StatusView(tk::Label& label4, tk::Label& label6, tk::ListView& list)
        : label4_(label4), label6_(label6), list_(list) {}

    void SetStatusLine(const char* text) override { label4_.SetText(text); }
    // An error line turns red and gets the hand cursor, marking it as clickable for the log; a
    // cursor of 0 gives the normal one back.
    void SetMessageLine(const char* text, bool error) override {
        label6_.SetText(text);
        label6_.SetColour(error ? kRed : kBlack);
        tk::SetWindowCursor(label6_.hwnd(), error ? tk::kHandCursor : 0);
    }
    size_t ItemCount() override { return static_cast<size_t>(list_.Count()); }
    std::string ItemKey(size_t index) override {
        return list_.Cell(static_cast<int>(index), kKeyColumn);
    }
    void SetItemStatus(size_t index, int imageIndex, const char* text) override {
        list_.SetImageOf(static_cast<int>(index), imageIndex);
        list_.SetCell(static_cast<int>(index), kStatusColumn, text);
    }

  private:
    tk::Label& label4_;
    tk::Label& label6_;
    tk::ListView& list_;
};

}  // namespace

StatusPanel::StatusPanel() = default;
StatusPanel::~StatusPanel() = default;

// The panel is 357 by 109 at (12, 240); if any child fails, Create returns false and the children
// made so far stay.
bool StatusPanel::Create(HWND form, tk::Hints& hints, HFONT font) {
    if (!tk::Panel::Create(form, 12, 240, kPanelWidth, 109)) return false;
    SetWindowLongPtrA(hwnd_, GWLP_ID, kIdPanel1);
    if (!label4_.Create(hwnd_, 6, 6, kPanelWidth - 12, 16, "Server stopped", font, kBlack) ||
        !label6_.Create(hwnd_, 6, 29, kPanelWidth - 12, 16, kMessageLineIdle, font, kBlack) ||
        !image6_.Create(hwnd_, 18, 56, 316, 40)) {
        return false;
    }
    SetWindowLongPtrA(label4_.hwnd(), GWLP_ID, kIdLabel4);
    SetWindowLongPtrA(label6_.hwnd(), GWLP_ID, kIdLabel6);
    SetWindowLongPtrA(image6_.hwnd(), GWLP_ID, ImageId(6));
    image6_.SetBitmap(LoadProgramBitmap(VK_BMP_LOGO), false);
    image6_.onClick = [this] {
        if (onOpenSite) onOpenSite();
    };
    label6_.onClick = [this] { OnLabel6Click(); };
    hints.AddWindow(label6_.hwnd(),
                    "Show logfile for details - doubleclick -> delete this message");
    tk::SetWindowCursor(image6_.hwnd(), tk::kHandCursor);
    hints.AddWindow(image6_.hwnd(), kProviderAddress);
    // Over the tree, which lies in the same place.
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

void StatusPanel::Attach(tk::ListView* list, const std::atomic<bool>* shuttingDown) {
    // list is dereferenced here, so it must not be null.
    screen_.reset(new StatusView(label4_, label6_, *list));
    // screen_ is made first because the hand-over keeps its pointer; display_ is declared after
    // screen_, so it is destroyed before the view it points to.
    display_.reset(new StatusHandOver(screen_.get(), shuttingDown, [this](uint32_t token) {
        return tk::PostPrivate(hwnd_, kStatusToken, token);
    }));
}

LRESULT StatusPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kStatusToken) {
        // Before Attach display_ is null, and tokens are dropped but still answered with 0.
        if (display_ && tk::IsPrivate(lParam)) display_->Apply(static_cast<uint32_t>(wParam));
        return 0;
    }
    return tk::Panel::OnMessage(message, wParam, lParam);
}

void StatusPanel::ApplyPosted() {
    MSG msg;
    // The filter limits PeekMessage to this window and this one message, so everything else stays
    // queued; each token is dispatched to OnMessage.
    while (hwnd_ != nullptr && PeekMessageA(&msg, hwnd_, kStatusToken, kStatusToken, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
}

void StatusPanel::SetMessageLineIdle() {
    label6_.SetText(kMessageLineIdle);
    label6_.SetColour(kBlack);
    tk::SetWindowCursor(label6_.hwnd(), 0);
}

void StatusPanel::OnLabel6Click() {
    char text[8];
    // The buffer holds at most 7 characters; the idle "..." is 3 long, so clicking the idle line
    // does nothing, while a 5-character text like "Error" goes on.
    if (tk::GetText(label6_.hwnd(), text, sizeof(text)) < 4) return;
    SetMessageLineIdle();
    if (onOpenLog) onOpenLog();
}
