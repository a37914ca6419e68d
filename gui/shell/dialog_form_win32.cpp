/*
 * Shows a modal, owner-drawn notice or Ja/Nein question for a DialogRequest. TDialogForm measures
 * the text lines, sizes the window and centres it, then on first show enlarges it, rounds its
 * corners and computes the close, yes and no areas that painting, the cursor and clicks all test
 * against. A Ja click sets request.result to 1; every other way out only destroys the window.
 * WindowDialogHost::ShowDialog shows the dialog at once on the owner's thread. From another thread
 * it parks the request under a token and sends WM_SHOWDIALOG, whose handler looks the token up and
 * shows that request.
 */
#include "gui/shell/dialog_form_win32.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gui/resources/resource_ids.h"
#include "gui/toolkit/application_win32.h"
#include "gui/toolkit/cursors_win32.h"
#include "gui/toolkit/gdi_win32.h"
#include "gui/toolkit/hints_win32.h"
#include "gui/toolkit/placement_win32.h"
#include "gui/toolkit/private_message_win32.h"
#include "gui/toolkit/window_win32.h"

namespace {

const char kDialogClass[] = "TDialogForm";
const COLORREF kWindowColour = RGB(249, 254, 188);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// Holds the request by reference, so the request must outlive the window; Ja writes its result
// there.
class TDialogForm : public tk::Window {
  public:
    explicit TDialogForm(DialogRequest& request) : request_(request) {}

    bool Build() {
        // Any nonzero question value gives the Ja and Nein areas, their hints and their hand
        // cursor.
        question_ = request_.question != 0;
        HWND owner = reinterpret_cast<HWND>(request_.owner);
        font_.Reset(tk::MakeFont("Verdana", -11));
        titleFont_.Reset(tk::MakeFont("Verdana", -11, true));
        answerFont_.Reset(tk::MakeFont("Times New Roman", -13, true));
        frameBrush_.Reset(CreateSolidBrush(RGB(137, 137, 137)));
        title_ = DialogTitle(request_.caption);

        // Lines are measured on the screen DC with the same regular font that paints them, so
        // DialogSizeFor receives the pixel widths of the drawn text.
        std::vector<int> widths;
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, font_.get());
        for (std::string& line : SplitDialogLines(request_.text)) {
            SIZE size = {};
            GetTextExtentPoint32A(screen, line.c_str(), static_cast<int>(line.size()), &size);
            widths.push_back(size.cx);
            lines_.push_back(std::move(line));
        }
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        const DialogSize size = DialogSizeFor(widths, question_);

        // Centred over the owner (over the screen without one), and kept in sight on its
        // monitor.
        RECT over = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        const bool owned = owner != nullptr && IsWindow(owner);
        if (owned) GetWindowRect(owner, &over);
        // Centres over the owner's window rectangle. For example, an owner at left 100 and 800
        // wide with a dialog 300 wide gives left 100 + (800 - 300) / 2 = 350.
        tk::Box box = {over.left + (over.right - over.left - size.width) / 2,
                       over.top + (over.bottom - over.top - size.height) / 2, 0, 0};
        box.right = box.left + size.width;
        box.bottom = box.top + size.height;
        // Only an owned dialog is moved into the work area of the owner's monitor; a
        // screen-centred one keeps its centred box.
        if (owned) box = tk::PlaceInSight(box, tk::WorkAreaOf(owner), size.height);
        const int x = box.left;
        const int y = box.top;

        // The 32 x 32 icon belongs to the form and is destroyed in OnDialogFormClose.
        icon_ = static_cast<HICON>(LoadImageA(
            GetModuleHandleA(nullptr), MAKEINTRESOURCEA(VK_ICO_INFO), IMAGE_ICON, 32, 32, 0));
        RegisterWindowClass(kDialogClass, nullptr);
        // The window text is the message, so that tools that read windows can read it.
        return Window::Create(kDialogClass, request_.text, WS_POPUP | WS_CLIPCHILDREN, 0, x, y,
                              size.width, size.height, owner);
    }

  protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            // The resize, region and hints are set up only on the first show that makes the window
            // visible.
            case WM_SHOWWINDOW:
                if (wParam && !activated_) OnDialogFormActivate();
                break;
            // The brush is created and deleted on each erase; returning 1 marks the background as
            // erased.
            case WM_ERASEBKGND: {
                RECT client;
                GetClientRect(hwnd_, &client);
                HBRUSH brush = CreateSolidBrush(kWindowColour);
                FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
                DeleteObject(brush);
                return 1;
            }
            case WM_PAINT: {
                tk::PaintScope paint(hwnd_);
                OnDialogFormPaint(paint.dc());
                return 0;
            }
            // OnDialogFormSetCursor always returns true, so the default cursor handling never runs
            // here.
            case WM_SETCURSOR:
                if (OnDialogFormSetCursor()) return TRUE;
                break;
            // The casts through short keep negative client coordinates negative.
            case WM_LBUTTONDOWN:
                OnDialogFormMouseDown(static_cast<short>(LOWORD(lParam)),
                                      static_cast<short>(HIWORD(lParam)));
                return 0;
            // Closing by the system goes through CloseDialog too, so the owner is re-enabled
            // before the window is destroyed.
            case WM_CLOSE:
                CloseDialog();
                return 0;
            // Resources are released and the message is still passed on to the base window.
            case WM_DESTROY:
                OnDialogFormClose();
                break;
        }
        return Window::OnMessage(message, wParam, lParam);
    }

  private:
    // Grows the window by kDialogActivationExtraHeight and builds two equal rounded regions. The
    // one given to SetWindowRgn belongs to the system once the call succeeds, so it is deleted
    // here only on failure; the other is kept for painting the frame.
    void OnDialogFormActivate() {
        activated_ = true;
        RECT r;
        GetWindowRect(hwnd_, &r);
        const int w = r.right - r.left;
        const int h = r.bottom - r.top + kDialogActivationExtraHeight;
        SetWindowPos(hwnd_, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        HRGN windowRegion = CreateRoundRectRgn(0, 0, w, h, 13, 13);
        frameRegion_.Reset(CreateRoundRectRgn(0, 0, w, h, 13, 13));
        if (windowRegion != nullptr && !SetWindowRgn(hwnd_, windowRegion, TRUE)) {
            DeleteObject(windowRegion);
        }
        // The hit areas come from the enlarged size, so they are only valid after the first show;
        // before that areas_ is all zero.
        areas_ = DialogAreasFor(w, h);
        SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Hint ids 1 to 3 name the close, Ja and Nein rectangles; without the question only the
        // close hint exists.
        if (hints_.Create(hwnd_)) {
            auto rect = [](const DialogRect& a) { return RECT{a.left, a.top, a.right, a.bottom}; };
            hints_.AddRect(hwnd_, 1, rect(areas_.close),
                           "Fenster schlie\xDF"
                           "en");
            if (question_) {
                hints_.AddRect(hwnd_, 2, rect(areas_.yes), "Ja");
                hints_.AddRect(hwnd_, 3, rect(areas_.no), "Nein");
            }
        }
    }

    // Once destruction has begun nothing is drawn. The title sits at (55, 16), right of the icon
    // at (10, 10), and text lines start at y 45, 20 apart, so the third line is at 85.
    void OnDialogFormPaint(HDC hdc) {
        if (closing_) return;
        RECT client;
        GetClientRect(hwnd_, &client);
        const int w = client.right;
        SetBkMode(hdc, TRANSPARENT);
        int linePosition = 45;
        HGDIOBJ old = SelectObject(hdc, titleFont_.get());
        SetTextColor(hdc, kBlue);
        if (!title_.empty()) TextOutA(hdc, 55, 16, title_.c_str(), static_cast<int>(title_.size()));
        SelectObject(hdc, font_.get());
        SetTextColor(hdc, kBlack);
        // The close mark is a plain "x" 18 pixels from the right edge.
        TextOutA(hdc, w - 18, 7, "x", 1);
        for (const std::string& line : lines_) {
            TextOutA(hdc, 10, linePosition, line.c_str(), static_cast<int>(line.size()));
            linePosition += 20;
        }
        if (question_) {
            SelectObject(hdc, answerFont_.get());
            SetTextColor(hdc, kBlue);
            TextOutA(hdc, areas_.yes.left, areas_.yes.top, "Ja", 2);
            TextOutA(hdc, areas_.no.left, areas_.no.top, "Nein", 4);
        }
        SelectObject(hdc, old);
        if (icon_ != nullptr) DrawIconEx(hdc, 10, 10, icon_, 32, 32, 0, nullptr, DI_NORMAL);
        // The frame is drawn last with a 1-pixel grey brush along the same rounded outline the
        // window is clipped to.
        if (frameRegion_) FrameRgn(hdc, frameRegion_.get(), frameBrush_.get(), 1, 1);
    }

    // Shows the hand over the close area, or over any area when a question is shown; otherwise, or
    // when the hand cursor is missing, it shows the arrow.
    bool OnDialogFormSetCursor() {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd_, &p);
        const DialogHit hit = DialogHitTest(areas_, p.x, p.y);
        const bool active = hit == DialogHit::kClose || (question_ && hit != DialogHit::kNone);
        HCURSOR cursor = active ? tk::CursorEntry(tk::kHandCursor) : nullptr;
        SetCursor(cursor != nullptr ? cursor : LoadCursorA(nullptr, IDC_ARROW));
        return true;
    }

    // Nein and close both leave the request's result untouched; only Ja writes 1.
    void OnDialogFormMouseDown(int x, int y) {
        switch (DialogHitTest(areas_, x, y)) {
            case DialogHit::kYes:
                request_.result = 1;
                CloseDialog();
                break;
            case DialogHit::kNo:
            case DialogHit::kClose:
                CloseDialog();
                break;
            case DialogHit::kNone:
                break;
        }
    }

    // The owner takes input again before the dialog goes, so that the activation returns to it
    // and not to another program's window (the next click would only activate).
    void CloseDialog() {
        // Only a window created with an owner gets it re-enabled; without one it is destroyed
        // directly.
        HWND owner = GetWindow(hwnd_, GW_OWNER);
        if (owner != nullptr) EnableWindow(owner, TRUE);
        DestroyWindow(hwnd_);
    }

    // Sets closing_ so that late paint messages draw nothing; the fonts stay until the form object
    // is destroyed.
    void OnDialogFormClose() {
        closing_ = true;
        lines_.clear();
        frameBrush_.Reset();
        frameRegion_.Reset();
        if (icon_ != nullptr) DestroyIcon(icon_);
        icon_ = nullptr;
    }

    DialogRequest& request_;
    bool question_ = false;
    bool activated_ = false;
    bool closing_ = false;
    std::string title_;
    std::vector<std::string> lines_;
    HICON icon_ = nullptr;
    tk::Gdi<HFONT> font_, titleFont_, answerFont_;
    tk::Gdi<HBRUSH> frameBrush_;
    tk::Gdi<HRGN> frameRegion_;
    DialogAreas areas_ = {};
    tk::Hints hints_;
};

// The innermost dialog shown by ShowDialogRequest; restored to the previous one afterwards, so
// nested dialogs unwind correctly.
HWND openDialog = nullptr;

// The requests that MessageDialog hands to another thread's owner, by token, for the time of
// the blocking send.
std::mutex requestsLock;
// Each token maps to a request only between registration and the return of the send; a token that
// is not found is ignored.
std::map<WPARAM, DialogRequest*> requests;
WPARAM lastToken = 0;

}  // namespace

// A minimised or hidden owner is brought back before Build, which centres the dialog on the
// owner's window rectangle.
void ShowDialogRequest(DialogRequest& request) {
    HWND owner = reinterpret_cast<HWND>(request.owner);
    if (owner != nullptr && IsWindow(owner) && (IsIconic(owner) || !IsWindowVisible(owner))) {
        tk::BringBack(owner);
    }
    TDialogForm form(request);
    // If the window cannot be built, nothing is shown and the request's result stays as it was.
    if (!form.Build()) return;
    HWND previous = openDialog;
    openDialog = form.hwnd();
    // RunModal returns once the dialog window is gone; the form object on this stack frame
    // outlives it.
    tk::RunModal(form.hwnd(), reinterpret_cast<HWND>(request.owner));
    openDialog = previous;
}

// Messages without the private stamp are ignored. The lock is released before the modal dialog
// runs, so other threads can still register tokens while it is open.
void OnShowDialogMessage(WPARAM token, LPARAM stamp) {
    if (!tk::IsPrivate(stamp)) return;
    DialogRequest* request = nullptr;
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        auto it = requests.find(token);
        if (it != requests.end()) request = it->second;
    }
    if (request != nullptr) ShowDialogRequest(*request);
}

// Without a live owner nothing is shown. On the owner's own thread the dialog runs directly, with
// no token.
void WindowDialogHost::ShowDialog(DialogRequest& request) {
    HWND owner = reinterpret_cast<HWND>(request.owner);
    if (owner == nullptr || !IsWindow(owner)) return;
    if (GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId()) {
        ShowDialogRequest(request);
        return;
    }
    WPARAM token;
    {
        std::lock_guard<std::mutex> hold(requestsLock);
        // Zero is skipped when the counter wraps: after the largest WPARAM value the next token is
        // 1.
        if (++lastToken == 0) ++lastToken;
        token = lastToken;
        requests[token] = &request;
    }
    // The send waits until the owner's thread has handled the message and closed the dialog, so
    // the stack-held request stays valid the whole time; its entry is removed afterwards.
    tk::SendPrivate(owner, WM_SHOWDIALOG, token);
    std::lock_guard<std::mutex> hold(requestsLock);
    requests.erase(token);
}

// Null when no dialog shown through ShowDialogRequest is open.
HWND OpenDialogWindow() { return openDialog; }
