/*
 * Runs the main window from construction to shutdown. Construct builds the window, fonts, panels
 * and controls and wires the panels' callbacks. The first activation loads the busy cursor, places
 * the buttons and runs the start-up steps, which create the list guard, the account editor and the
 * pipe server in turn. A close runs one ordered shutdown. The shuttingDown_ flag is shared by
 * address with the tray, the editor, the guard and the pipe context, and busy_ with closePending_
 * holds a close back until a running operation has ended.
 */
#include "gui/shell/main_form_win32.h"

#include <winsock2.h>

#include "common/keyfile/key_file.h"
#include "common/runtime/program_folder.h"
#include "common/text/format.h"
#include "gui/data/pipe_server_win32.h"
#include "gui/resources/resource_ids.h"
#include "gui/shell/dialog_form_win32.h"
#include "gui/shell/links_win32.h"
#include "gui/shell/program_resources_win32.h"
#include "gui/toolkit/application_win32.h"
#include "gui/toolkit/control_win32.h"
#include "gui/toolkit/cursors_win32.h"
#include "gui/toolkit/private_message_win32.h"

namespace {

const UINT kActivateLater = WM_APP + 1;  // a private message
constexpr DWORD kPipeThreadWaitMs = 10000;

}  // namespace

TForm1::TForm1() {}

TForm1::~TForm1() { Destroy(); }

bool TForm1::Construct() {
    // 1. The window itself, centred on the desktop.
    formFont_.Reset(tk::MakeFont("MS Sans Serif", -11));
    // A system colour index plus one is the Win32 form for a class brush of that system colour.
    RegisterWindowClass(kFormClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // Centring example: on a 1920-pixel-wide screen, (1920 - 491) / 2 gives x = 714.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kFormWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - kFormHeight) / 2;
    // WS_POPUP gives no caption or border, so the frame is painted by title_ in WM_PAINT.
    // WS_CLIPCHILDREN keeps that painting off the child controls, and WS_EX_APPWINDOW gives the
    // popup a taskbar button.
    if (!Create(kFormClass, kWindowTitle, WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX,
                WS_EX_APPWINDOW, x, y, kFormWidth, kFormHeight, nullptr)) {
        return false;
    }
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_.get()), FALSE);
    tray_.Attach(hwnd_, &shuttingDown_);
    // 4. HandCursor.
    tk::SetCursorEntry(tk::kHandCursor, LoadProgramCursor(VK_CUR_HAND));
    // 5. The frame's pictures; a missing one leaves its piece unpainted.
    title_.LoadPictures();
    // 6. The six buttons and the controls.
    const bool buttons = services_.Create(hwnd_) && accounts_.CreateButtons(hwnd_);
    // 7.
    if (!buttons || !CreateControls()) {
        // Marks activation as done, so OnFormActivate returns at once if it is reached while the
        // notice is open.
        activated_ = true;
        MessageDialog(hwnd_, Notice, kWindowTitle, "%s",
                      "Error: can't allocate process memory for this application");
        tk::Terminate();
        return false;
    }
    // Wiring comes after every control exists, because the callbacks refer to the panels'
    // controls.
    title_.SetOutline(hwnd_);
    Wire();
    // OnMessage runs activation only once this is set, so a WM_ACTIVATE during construction starts
    // nothing.
    constructed_ = true;
    return true;
}

bool TForm1::CreateControls() {
    courier11_.Reset(tk::MakeFont("Courier New", -11));
    courier12_.Reset(tk::MakeFont("Courier New", -12));
    arial11_.Reset(tk::MakeFont("Arial", -11));
    // Any font that could not be made, or a failure to create the hints, ends construction with
    // false.
    if (!courier11_ || !courier12_ || !arial11_ || !hints_.Create(hwnd_)) return false;
    const AccountFonts fonts = {formFont_.get(), courier11_.get(), courier12_.get(),
                                arial11_.get()};
    return title_.Create(hwnd_, hints_, courier11_.get()) &&
           accounts_.Create(hwnd_, hints_, fonts) &&
           status_.Create(hwnd_, hints_, courier12_.get());
}

// What the panels ask of each other and of the window.
void TForm1::Wire() {
    // Panel operations run through RunBusy, so a close asked for meanwhile waits until they end.
    auto busy = [this](const std::function<void()>& operation) { RunBusy(operation); };
    // The close is posted rather than run here, so it goes through RequestClose after the click
    // handler has returned. No close is posted once shutdown has started.
    title_.onClose = [this] {
        if (!shuttingDown_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    };
    title_.onMinimise = [this] { tray_.Minimise(); };
    title_.onHelp = [this] { OpenHelp(hwnd_, installDir_); };
    title_.onLog = [this] { OpenLogFile(hwnd_, installDir_); };
    title_.onInfo = [this] { OnImage11Click(); };
    accounts_.runBusy = busy;
    accounts_.onLogSwitch = [this](bool on) {
        // SaveLogSwitch gives the state actually stored. If the user ticks the box on and the save
        // gives false, the box is set back to off.
        if (editor_ && editor_->SaveLogSwitch(on) != on) accounts_.SetLogSwitch(!on);
    };
    status_.onOpenLog = [this] { OpenLogFile(hwnd_, installDir_); };
    status_.onOpenSite = [this] { OpenProviderSite(hwnd_); };
    services_.runBusy = busy;
    // editor_ is null until MakeListGuard has run, so the refresh is skipped before that.
    services_.onRefreshAccountList = [this] {
        if (editor_) editor_->RefreshAccountList();
    };
    services_.onResetMessageLine = [this] { status_.SetMessageLineIdle(); };
}

void TForm1::Show() {
    // UpdateWindow paints at once, before the start-up steps, which can take time.
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    // Activation normally follows the first WM_ACTIVATE; this makes sure it runs once anyway.
    tk::PostPrivate(hwnd_, kActivateLater, 0);
}

void TForm1::OnFormActivate() {
    // 1.
    if (activated_) return;
    // Set before any work, so an activation that arrives during a start-up notice does not run the
    // steps a second time.
    activated_ = true;
    // 2. BusyCursor: the animated cursor, the plain one, or the system's wait cursor.
    char windows[MAX_PATH + 1] = {};
    char file[MAX_PATH + 40];
    HCURSOR busy = nullptr;
    // On success the call gives the length without the terminator. A larger value means the buffer
    // was too small, and 0 means failure. Keeping n at or below 256 leaves file enough room for
    // the cursor suffixes.
    const UINT n = GetWindowsDirectoryA(windows, 257);
    if (n > 0 && n <= 256) {
        Format(file, sizeof(file), "%s\\cursors\\aero_working.ani", windows);
        busy = LoadCursorFromFileA(file);
        if (busy == nullptr) {
            Format(file, sizeof(file), "%s\\cursors\\wait_m.cur", windows);
            busy = LoadCursorFromFileA(file);
        }
    }
    // Without a usable Windows folder or cursor file, the system's standard wait cursor is used.
    if (busy == nullptr) busy = LoadCursorA(nullptr, IDC_WAIT);
    tk::SetCursorEntry(tk::kBusyCursor, busy);
    // 3 to 8: the controls are in place since construction; the buttons are placed now.
    services_.Place(hints_);
    accounts_.PlaceButtons(hints_);
    accounts_.LimitEdits();
    // 9 to 19.
    pipeContext_.connectionState = 0;
    RunStartUp(Steps(), store_);
}

// --- the start-up steps
// ---------------------------------------------------------------------------

StartUpSteps TForm1::Steps() {
    StartUpSteps steps;
    steps.createListGuard = [this] { return MakeListGuard(); };
    steps.findInstallDir = [this] {
        // A nonzero result from GetProgramFolder means failure; the service buttons get the folder
        // only after it has been found.
        if (GetProgramFolder(installDir_, sizeof(installDir_)) != 0) return false;
        services_.Attach(scm_, waiter_, installDir_);
        return true;
    };
    steps.loadKeyFile = [this] {
        return LoadKeyFile(installDir_, KeyFileReader::kConfigurationProgram);
    };
    steps.startWinsock = [this] {
        WSADATA wsa;
        // Winsock version 2.2 is requested. The result is recorded so EndSockets cleans up only
        // what was started.
        winsockStarted_ = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
        return winsockStarted_;
    };
    steps.endWinsock = [this] { EndSockets(); };
    steps.loadSettings = [this] { return store_.Load(installDir_); };
    steps.localDateTime = [] {
        // Zeroed buffers give empty text if a format call fails. The stamp of 130 bytes holds 63 +
        // 1 + 63 characters plus the terminator.
        char date[64] = {};
        char time[64] = {};
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof(date));
        GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof(time));
        char stamp[130];
        Format(stamp, sizeof(stamp), "%s %s", date, time);
        return std::string(stamp);
    };
    steps.setLogSwitch = [this](bool on) { accounts_.SetLogSwitch(on); };
    // This step assumes editor_ exists, which means the createListGuard step has succeeded.
    steps.refreshAccountList = [this] { editor_->RefreshAccountList(); };
    steps.startPipeServer = [this] {
        // pipeThread_ owns the thread handle, and an invalid handle makes this step fail.
        pipeThread_.Reset(StartPipeServer(&pipeContext_));
        return pipeThread_.Valid();
    };
    steps.addTrayIcon = [this] { tray_.AddIcon(VK_ICO_TRAY); };
    steps.showServiceState = [this] { services_.ShowState(); };
    steps.notice = [this](const char* text, const char* caption) {
        MessageDialog(hwnd_, Notice, caption, "%s", text);
    };
    steps.terminate = [] { tk::Terminate(); };
    return steps;
}

// StatusEvent, and what uses it: the account editor and the pipe thread's record.
bool TForm1::MakeListGuard() {
    // All of the objects below depend on the event, so without it none of them is made.
    statusEvent_ = CreateListGuardEvent();
    if (statusEvent_ == nullptr) return false;
    pipeGuard_.reset(new PlainListGuard(statusEvent_.get(), &shuttingDown_));
    // The editor keeps raw pointers to the store, the screen, the event and the flag. Its callback
    // pumps messages through waiter_ while it waits.
    editor_.reset(new AccountEditor(&store_, &accounts_.Screen(), statusEvent_.get(),
                                    &shuttingDown_, [this] { waiter_.HandleMessages(); }));
    accounts_.Attach(editor_.get(), &adapters_, status_.hwnd());
    status_.Attach(&accounts_.List(), &shuttingDown_);
    // The pipe context is filled in here, before the startPipeServer step hands it to the thread.
    pipeContext_.guard = pipeGuard_.get();
    pipeContext_.display = status_.Display();
    pipeContext_.shuttingDown = &shuttingDown_;
    return true;
}

void TForm1::EndSockets() {
    // Can be called twice, from the endWinsock step and from OnFormClose; the flag makes the
    // second call do nothing.
    if (winsockStarted_) WSACleanup();
    winsockStarted_ = false;
}

// --- shutdown
// -------------------------------------------------------------------------------------

void TForm1::RequestClose() {
    // The shutdown runs once; a close during a save or a service command waits for its end.
    if (shuttingDown_ || closed_) return;
    // Example: during a save busy_ is 1, so the close is only noted. RunBusy posts WM_CLOSE when
    // the count falls back to 0.
    if (busy_ > 0) {
        closePending_ = true;
        return;
    }
    // OnFormClose sets closed_, so the WM_DESTROY caused by DestroyWindow does not remove the tray
    // icon a second time.
    OnFormClose();
    DestroyWindow(hwnd_);
}

void TForm1::OnFormClose() {
    // 1, 2.
    shuttingDown_ = true;
    title_.ShowClosing();
    tk::SetScreenCursor(tk::kBusyCursor);
    // 3.
    WaitWithMessages(waiter_, 2000);
    // 4.
    title_.EndDecor();
    accounts_.EndTree();
    // 5.
    EndSockets();
    title_.ReleasePictures();
    // 6.
    tray_.RemoveIcon();
    // 7.
    if (pipeThread_.Valid()) {
        // The server is woken and pending messages are handled before the wait, so the thread can
        // see the shutdown and end.
        WakePipeServer();
        waiter_.HandleMessages();
        WaitForPipeThread();
        pipeThread_.Reset();
    }
    // 8. The editor goes first: it holds the guard's address.
    editor_.reset();
    statusEvent_.reset();
    tk::SetScreenCursor(0);
    closed_ = true;
}

// Waits up to 10 s for the pipe thread, showing its last status texts meanwhile; nothing else
// is handled now. A thread that does not end lets the application end anyway.
void TForm1::WaitForPipeThread() {
    const DWORD until = GetTickCount() + kPipeThreadWaitMs;
    HANDLE thread = pipeThread_.get();
    for (;;) {
        const DWORD now = GetTickCount();
        // The signed cast gives a zero wait once the deadline has passed, and it survives the tick
        // counter wrapping. Example: until = 100 and now = 105 give until - now = 0xFFFFFFFB,
        // which is -5 as an int, so left is 0.
        const DWORD left = static_cast<int>(until - now) > 0 ? until - now : 0;
        const DWORD r =
            MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE | QS_POSTMESSAGE);
        // WAIT_OBJECT_0 + 1 means a sent or posted message is waiting, not that the thread has
        // ended.
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // handles the sent messages
            status_.ApplyPosted();
            continue;
        }
        // A timeout or a failed wait calls tk::Terminate instead of waiting longer.
        if (r != WAIT_OBJECT_0) tk::Terminate();
        break;
    }
    // Status texts posted in the thread's last moments are still shown.
    status_.ApplyPosted();
}

void TForm1::RunBusy(const std::function<void()>& operation) {
    // The count nests, so only the outermost operation's end can release a pending close.
    ++busy_;
    operation();
    --busy_;
    if (busy_ == 0 && closePending_) {
        closePending_ = false;
        PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    }
}

void TForm1::OnImage11Click() {
    MessageDialog(hwnd_, Notice, kWindowTitle,
                  "%s\\Version 1.0.4\\Dynamische DNS Eintr\xE4ge f\xFCr IPV4 und IPV6 bei "
                  "www.reveve.example\\Konten, Service und Statusmeldungen in einem Fenster",
                  kWindowTitle);
}

// --- messages
// -------------------------------------------------------------------------------------

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT reflected = 0;
    // Notifications meant for a control are handed back to it first, then the tray gets its
    // messages.
    if (tk::Reflect(message, wParam, lParam, &reflected)) return reflected;
    if (tray_.OnMessage(message, wParam, lParam)) return 0;
    switch (message) {
        case WM_QUERYENDSESSION:
            RequestClose();
            // Returning 1 lets the session end; the shutdown has run by now, or it waits for the
            // busy operation.
            return 1;
        case WM_SHOWDIALOG:
            OnShowDialogMessage(wParam, lParam);
            return 0;
        case WM_ACTIVATE:
            // WM_ACTIVATE also falls through to the default handling.
            if (LOWORD(wParam) != WA_INACTIVE && constructed_) OnFormActivate();
            break;
        case kActivateLater:
            if (constructed_ && tk::IsPrivate(lParam)) OnFormActivate();
            return 0;
        case WM_PAINT: {
            tk::PaintScope paint(hwnd_);
            title_.Paint(paint.dc());
            return 0;
        }
        case WM_MOUSEMOVE:
            // The cast to signed short keeps negative coordinates, as on monitors left of or above
            // the main one.
            title_.OnMouseMove(hwnd_, wParam, static_cast<short>(LOWORD(lParam)),
                               static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_SETCURSOR:
            // When ApplyCursor has set a cursor, TRUE stops the default handling from resetting
            // it.
            if (tk::ApplyCursor(reinterpret_cast<HWND>(wParam))) return TRUE;
            break;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // A control that asks without saying its own colours: the window's.
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CLOSE:
            RequestClose();
            return 0;
        case WM_DESTROY:
            // A window destroyed without OnFormClose still removes its notification icon before
            // the message loop is told to quit.
            if (!closed_) tray_.RemoveIcon();
            PostQuitMessage(0);
            return 0;
    }
    return Window::OnMessage(message, wParam, lParam);
}
