#include "gui/shell/main_form_win32.h"

#include <shellapi.h>
#include <winsock2.h>

#include <cstring>

#include "common/keyfile/key_file.h"
#include "common/text/format.h"
#include "gui/data/adapter_list_win32.h"
#include "gui/data/ini_notices.h"
#include "gui/data/pipe_server_win32.h"
#include "gui/data/service_control_win32.h"
#include "gui/resources/resource_ids.h"
#include "gui/shell/dialog_form_win32.h"
#include "gui/shell/links.h"
#include "gui/shell/main_screens_win32.h"

namespace {

const int kWidth = 491;
const int kHeight = 362;
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const UINT kActivateLater = WM_APP + 1;

const char kButtonCaptions[kButtonCount][20] = {
    "Install Service", "Uninstall Service", "Start Service",
    "Stop Service",    "Konto Speichern",   "Konto L\xF6schen",
};
// Final rectangles of the six buttons, in the order they are placed.
const RECT kButtonRects[kButtonCount] = {
    {kWidth - 112, 240, 100, 20}, {kWidth - 112, 270, 100, 20}, {kWidth - 112, 300, 100, 20},
    {kWidth - 112, 330, 100, 20}, {kWidth - 220, 210, 100, 20}, {kWidth - 112, 210, 100, 20},
};

struct ImageSpec {
    int number;
    int x, y, w, h;
    const char* hint;
};
// The title-bar marks, the edges and the corners (Image6, the logo, lies in Panel1).
const ImageSpec kImages[] = {
    {7, 472, 6, 10, 16, "Close"},
    {8, 458, 6, 10, 16, "Minimize"},
    {9, 446, 6, 10, 16, "Help"},
    {10, 434, 5, 10, 16, "Logfile"},
    {11, 422, 5, 10, 16, "Info"},
    {1, 0, 24, 2, kHeight - 40, nullptr},
    {2, kWidth - 3, 24, 2, kHeight - 35, nullptr},
    {3, 0, kHeight - 17, 16, 16, nullptr},
    {4, kWidth - 17, kHeight - 17, 16, 16, nullptr},
    {5, 16, kHeight - 3, kWidth - 32, 2, nullptr},
};

const char kProviderAddress[] = "https://www.reveve.example/";

HBITMAP LoadBitmapResource(const char* name) {
    return static_cast<HBITMAP>(
        LoadImageA(ProgramInstance(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

TForm1::TForm1()
    : windowThread_(GetCurrentThreadId()),
      waiter_(new WindowWaiter(GetCurrentThreadId())),
      editorSide_(new EditorSide(*this)),
      serviceSide_(new ServiceSide(*this)),
      adapterSide_(new AdapterSide(*this)),
      statusSide_(new StatusSide(*this)),
      scm_(new SystemServiceControl),
      adapters_(new SystemAdapterSource) {}

TForm1::~TForm1() {
    Destroy();
    if (imageList1_ != nullptr) ImageList_Destroy(imageList1_);
}

bool TForm1::Construct() {
    // 1. The window itself, centred on the desktop.
    formFont_.Reset(tk::MakeFont("MS Sans Serif", -11));
    RegisterWindowClass(kFormClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    if (!Create(kFormClass, kProgramTitle, WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX,
                WS_EX_APPWINDOW, x, y, kWidth, kHeight, nullptr)) {
        return false;
    }
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_.get()), FALSE);
    // 2, 3. State and the title bar's rectangles.
    firstStart_ = true;
    decorReady_ = false;
    shuttingDown_ = false;
    activated_ = false;
    pipeThread_ = INVALID_HANDLE_VALUE;
    drag_ = RECT{0, 0, kWidth - 50, 25};
    titleStretch_ = RECT{16, 0, kWidth - 16, 25};
    taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
    // 4. HandCursor.
    tk::SetCursorEntry(tk::kHandCursor, LoadCursorA(ProgramInstance(), VK_CUR_HAND));
    // 5. The frame bitmaps; a missing picture leaves its piece unpainted.
    frame_[0].Reset(LoadBitmapResource(MAKEINTRESOURCEA(VK_BMP_TITLE_LEFT)));
    frame_[1].Reset(LoadBitmapResource(MAKEINTRESOURCEA(VK_BMP_TITLE_MIDDLE)));
    frame_[2].Reset(LoadBitmapResource(MAKEINTRESOURCEA(VK_BMP_TITLE_RIGHT)));
    decorReady_ = true;
    // 6. The six buttons and the tree's drawing surface.
    bool complete = true;
    for (TMyButton& button : buttons_) complete = button.Create(hwnd_) && complete;
    treeFont_.Reset(tk::MakeFont("Courier New", -12));
    complete = complete && treeFont_ && CreateControls();
    // 7.
    if (!decorReady_ || !complete) {
        activated_ = true;
        Error("Error: can't allocate process memory for this application");
        return false;
    }
    HRGN region = CreateRoundRectRgn(0, 0, kWidth, kHeight, 12, 12);
    if (region != nullptr && !SetWindowRgn(hwnd_, region, TRUE)) DeleteObject(region);
    constructed_ = true;
    return true;
}

bool TForm1::CreateControls() {
    courier11_.Reset(tk::MakeFont("Courier New", -11));
    courier12_.Reset(tk::MakeFont("Courier New", -12));
    arial11_.Reset(tk::MakeFont("Arial", -11));
    if (!courier11_ || !courier12_ || !arial11_ || !hints_.Create(hwnd_)) return false;
    HFONT form = formFont_.get();

    // The title text, transparent over the title bar; the mouse goes to the window (drag).
    if (!label2_.Create(hwnd_, 10, 6, 250, 13, kProgramTitle, courier11_.get(), kWhite)) {
        return false;
    }
    SetWindowLongPtrA(label2_.hwnd(), GWLP_ID, kIdLabel2);
    label2_.SetBackground([this](HDC hdc) { PaintTitleBar(hdc); });
    label2_.SetMouseTransparent(true);

    for (const ImageSpec& spec : kImages) {
        tk::Image& image = images_[spec.number];
        if (!image.Create(hwnd_, spec.x, spec.y, spec.w, spec.h)) return false;
        SetWindowLongPtrA(image.hwnd(), GWLP_ID, kIdImage1 + spec.number - 1);
        if (spec.hint != nullptr) {
            hints_.AddWindow(image.hwnd(), spec.hint);
            tk::SetWindowCursor(image.hwnd(), tk::kHandCursor);
        }
    }
    // Pictures: title-bar marks, edges (stretched) and corner icons.
    const int marks[] = {VK_BMP_MARK_CLOSE, VK_BMP_MARK_MINIMIZE, VK_BMP_MARK_HELP, VK_BMP_MARK_LOG,
                         VK_BMP_MARK_INFO};
    for (int n = 7; n <= 11; ++n) {
        images_[n].SetBitmap(LoadBitmapResource(MAKEINTRESOURCEA(marks[n - 7])), false);
    }
    images_[1].SetBitmap(LoadBitmapResource(MAKEINTRESOURCEA(VK_BMP_EDGE_LEFT)), true);
    images_[2].SetBitmap(LoadBitmapResource(MAKEINTRESOURCEA(VK_BMP_EDGE_RIGHT)), true);
    images_[5].SetBitmap(LoadBitmapResource(MAKEINTRESOURCEA(VK_BMP_EDGE_BOTTOM)), true);
    images_[3].SetIcon(static_cast<HICON>(LoadImageA(
        ProgramInstance(), MAKEINTRESOURCEA(VK_ICO_CORNER_LEFT), IMAGE_ICON, 16, 16, 0)));
    images_[4].SetIcon(static_cast<HICON>(LoadImageA(
        ProgramInstance(), MAKEINTRESOURCEA(VK_ICO_CORNER_RIGHT), IMAGE_ICON, 16, 16, 0)));
    images_[7].onClick = [this] { OnImage7Click(); };
    images_[8].onClick = [this] { OnImage8Click(); };
    images_[9].onClick = [this] { Image9Click(); };
    images_[10].onClick = [this] { OnImage10Click(); };
    images_[11].onClick = [this] { OnImage11Click(); };

    struct Static {
        int number, x, y, w, h;
        const char* text;
    } const statics[] = {
        {1, 12, 32, 169, 17, "RevEve Domainname"},
        {2, 12, 84, 169, 17, "RevEve Benutzername"},
        {3, 12, 136, 157, 17, "RevEve Passwort"},
        {5, 12, 188, 217, 17, "IPV6 Netzwerk Adapter ID"},
    };
    for (const Static& s : statics) {
        staticText_[s.number] =
            tk::CreateControl({hwnd_, "STATIC", SS_LEFT | SS_NOPREFIX, 0, s.x, s.y, s.w, s.h,
                               kIdStaticText1 + s.number - 1, courier12_.get(), s.text});
    }
    staticText_[4] = tk::CreateControl({hwnd_, "STATIC", SS_CENTER | SS_NOPREFIX, 0, 12, 213, 249,
                                        20, kIdStaticText4, arial11_.get(), ""});

    const DWORD editStyle = WS_TABSTOP | ES_AUTOHSCROLL;
    edit1_ = tk::CreateControl(
        {hwnd_, "EDIT", editStyle, WS_EX_CLIENTEDGE, 12, 52, 185, 21, kIdEdit1, form, ""});
    edit2_ = tk::CreateControl(
        {hwnd_, "EDIT", editStyle, WS_EX_CLIENTEDGE, 12, 104, 185, 21, kIdEdit2, form, ""});
    edit3_ = tk::CreateControl({hwnd_, "EDIT", editStyle | ES_PASSWORD, WS_EX_CLIENTEDGE, 12, 156,
                                249, 21, kIdEdit3, form, ""});
    comboBox1_ = tk::CreateControl({hwnd_, "COMBOBOX", WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL,
                                    0, 204, 52, 58, 120, kIdComboBox1, courier11_.get(), ""});
    checkBox1_ = tk::CreateControl({hwnd_, "BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, 212, 105, 53,
                                    17, kIdCheckBox1, courier12_.get(), "Log"});
    listView1_ = tk::CreateControl(
        {hwnd_, WC_LISTVIEWA,
         LVS_LIST | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | WS_TABSTOP,
         WS_EX_CLIENTEDGE, 276, 36, 205, 161, kIdListView1, form, ""});
    treeView1_ =
        tk::CreateControl({hwnd_, WC_TREEVIEWA,
                           TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                               TVS_NOTOOLTIPS | TVS_NOHSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS,
                           WS_EX_CLIENTEDGE, 12, 240, 357, 109, kIdTreeView1, form, ""});
    if (!edit1_ || !edit2_ || !edit3_ || !comboBox1_ || !checkBox1_ || !listView1_ || !treeView1_ ||
        !staticText_[1] || !staticText_[2] || !staticText_[3] || !staticText_[4] ||
        !staticText_[5]) {
        return false;
    }
    SendMessageA(comboBox1_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("IPV4"));
    SendMessageA(comboBox1_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("IPV6"));
    SendMessageA(comboBox1_, CB_SETCURSEL, 0, 0);
    // The closed box is 22 pixels high, as laid out.
    // The item height the box takes and the one it reports differ, so it is found by measuring.
    LRESULT field = SendMessageA(comboBox1_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    for (int attempt = 0; attempt < 4; ++attempt) {
        RECT box;
        GetWindowRect(comboBox1_, &box);
        const int off = 22 - (box.bottom - box.top);
        if (off == 0) break;
        field += off;
        SendMessageA(comboBox1_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
    hints_.AddWindow(checkBox1_, "Logfile ON / OFF");
    tk::SetWindowCursor(checkBox1_, tk::kHandCursor);

    // The account list: small images; caption, status text and key kept as the three columns.
    imageList1_ = ImageList_LoadImageA(ProgramInstance(), MAKEINTRESOURCEA(VK_BMP_IMAGELIST),
                                       VK_IMAGELIST_SIZE, 0, VK_IMAGELIST_MASK, IMAGE_BITMAP,
                                       LR_CREATEDIBSECTION);
    SendMessageA(listView1_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FLATSB, LVS_EX_FLATSB);
    if (imageList1_ != nullptr) {
        SendMessageA(listView1_, LVM_SETIMAGELIST, LVSIL_SMALL,
                     reinterpret_cast<LPARAM>(imageList1_));
    }
    for (int column = 0; column < 3; ++column) {
        LVCOLUMNA c = {};
        c.mask = LVCF_WIDTH | LVCF_SUBITEM;
        c.cx = 190;
        c.iSubItem = column;
        SendMessageA(listView1_, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&c));
    }
    SendMessageA(treeView1_, TVM_SETINDENT, 19, 0);

    // The status panel over the tree, with the state line, the message line and the logo.
    if (!panel1_.Create(hwnd_, 12, 240, 357, 109)) return false;
    SetWindowLongPtrA(panel1_.hwnd(), GWLP_ID, kIdPanel1);
    RECT inner;
    GetClientRect(panel1_.hwnd(), &inner);
    const int panelWidth = 357;
    if (!label4_.Create(panel1_.hwnd(), 6, 6, panelWidth - 12, 16, "Server stopped",
                        courier12_.get(), kBlack) ||
        !label6_.Create(panel1_.hwnd(), 6, 29, panelWidth - 12, 16, "...", courier12_.get(),
                        kBlack) ||
        !images_[6].Create(panel1_.hwnd(), 18, 56, 316, 40)) {
        return false;
    }
    SetWindowLongPtrA(label4_.hwnd(), GWLP_ID, kIdLabel4);
    SetWindowLongPtrA(label6_.hwnd(), GWLP_ID, kIdLabel6);
    SetWindowLongPtrA(images_[6].hwnd(), GWLP_ID, kIdImage1 + 5);
    images_[6].SetBitmap(LoadBitmapResource(MAKEINTRESOURCEA(VK_BMP_LOGO)), false);
    images_[6].onClick = [this] { OnLogoClick(); };
    label6_.onClick = [this] { OnLabel6Click(); };
    hints_.AddWindow(label6_.hwnd(),
                     "Show logfile for details - doubleclick -> delete this message");
    tk::SetWindowCursor(images_[6].hwnd(), tk::kHandCursor);
    hints_.AddWindow(images_[6].hwnd(), kProviderAddress);
    SetWindowPos(panel1_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

void TForm1::Show() {
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    // Activation normally follows the first WM_ACTIVATE; this makes sure it runs once anyway.
    PostMessageA(hwnd_, kActivateLater, 0, 0);
}

void TForm1::Error(const char* text) {
    MessageDialog(hwnd_, Notice, kProgramTitle, "%s", text);
    tk::Terminate();
}

void TForm1::PlaceButtons() {
    for (int i = 0; i < kButtonCount; ++i) {
        TMyButton& button = buttons_[i];
        const RECT& r = kButtonRects[i];
        button.Place(r.left, r.top, r.right, r.bottom);
        SetWindowLongPtrA(button.hwnd(), GWLP_ID, kIdButtonInstall + i);
        tk::SetWindowCursor(button.hwnd(), tk::kHandCursor);
        button.SetCaption(kButtonCaptions[i]);
        hints_.AddWindow(button.hwnd(), kButtonCaptions[i]);
        button.SetEnabled(false);
        ShowWindow(button.hwnd(), SW_SHOW);
    }
    buttons_[kInstallButton].onClick = [this] { OnServiceClick(1); };
    buttons_[kUninstallButton].onClick = [this] { OnServiceClick(2); };
    buttons_[kStartButton].onClick = [this] { OnServiceClick(3); };
    buttons_[kStopButton].onClick = [this] { OnServiceClick(4); };
    buttons_[kSaveButton].onClick = [this] { RunBusy(&TForm1::OnSaveClick); };
    buttons_[kDeleteButton].onClick = [this] { RunBusy(&TForm1::OnDeleteClick); };
}

bool TForm1::FindInstallDir() {
    char path[256];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    // A path that fills the buffer may be cut and, on XP, is not terminated.
    if (n == 0 || n >= sizeof(path)) return false;
    char* slash = std::strrchr(path, '\\');
    if (slash == nullptr) return false;
    *slash = '\0';
    std::memcpy(installDir_, path, static_cast<size_t>(slash - path) + 1);
    return true;
}

void TForm1::OnFormActivate() {
    // 1.
    if (activated_) return;
    activated_ = true;
    // 2. BusyCursor: the animated cursor, the plain one, or the system's wait cursor.
    char windows[MAX_PATH + 1] = {};
    char file[MAX_PATH + 40];
    HCURSOR busy = nullptr;
    const UINT n = GetWindowsDirectoryA(windows, 257);
    if (n > 0 && n <= 256) {
        Format(file, sizeof(file), "%s\\cursors\\aero_working.ani", windows);
        busy = LoadCursorFromFileA(file);
        if (busy == nullptr) {
            Format(file, sizeof(file), "%s\\cursors\\wait_m.cur", windows);
            busy = LoadCursorFromFileA(file);
        }
    }
    if (busy == nullptr) busy = LoadCursorA(nullptr, IDC_WAIT);
    tk::SetCursorEntry(tk::kBusyCursor, busy);
    // 3 to 8: the controls are in place since construction; the buttons are placed now.
    PlaceButtons();
    for (HWND edit : {edit1_, edit2_, edit3_}) SendMessageA(edit, EM_LIMITTEXT, 60, 0);
    SendMessageA(edit3_, EM_SETPASSWORDCHAR, '*', 0);
    // 9.
    pipeContext_.connectionState = 0;
    statusEvent_ = CreateListGuardEvent();
    if (statusEvent_ == nullptr) return Error("Error: CreateEvent() failed");
    guardSide_.reset(new PlainListGuard(statusEvent_.get(), &shuttingDown_));
    pipeContext_.guard = guardSide_.get();
    pipeContext_.screen = statusSide_.get();
    pipeContext_.shuttingDown = &shuttingDown_;
    editor_.reset(new AccountEditor(&store_, editorSide_.get(), statusEvent_.get(), &shuttingDown_,
                                    [] { tk::ProcessMessages(); }));
    // 10.
    if (!FindInstallDir()) {
        return Error("Error: Der Pfad zu dieser Anwendung konnte nicht korrekt ermittelt werden");
    }
    // 11.
    if (!LoadKeyFile(installDir_, KeyFileReader::kConfigurationProgram)) {
        return Error(
            "Die Datei key.crt wurde nicht gefunden oder ist besch\xE4"
            "digt");
    }
    // 12.
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        return Error(
            "WSAStartup error - Windows Sockets Version 2.2 konnten nicht initialisiert werden");
    }
    winsockStarted_ = true;
    // 13.
    if (!store_.Load(installDir_)) {
        WSACleanup();
        winsockStarted_ = false;
        // A file that is not our text is left alone: the program ends before any save.
        if (store_.Problem() != IniTextProblem::kNone)
            return Error(UnreadableIniNotice(store_.Problem()).c_str());
        return Error(
            "Die Datei 'prog.ini' konnte nicht gefunden werden oder ist besch\xE4"
            "digt");
    }
    // 14.
    if (store_.HasKey("#install", "date")) {
        firstStart_ = false;
    } else {
        char date[64] = {};
        char time[64] = {};
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof(date));
        GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof(time));
        char stamp[130];
        Format(stamp, sizeof(stamp), "%s %s", date, time);
        if (!store_.SetValue("#install", "date", stamp, true)) {
            MessageDialog(hwnd_, Notice, kProgramTitle, "%s",
                          SaveFailedNotice(store_, kTextInstallDateNotSaved).c_str());
        }
    }
    // 15.
    SendMessageA(checkBox1_, BM_SETCHECK,
                 store_.HasKey("#logfile", "log") ? BST_CHECKED : BST_UNCHECKED, 0);
    // 16.
    editor_->RefreshAccountList();
    services_.reset(new ServiceManager(*scm_, *waiter_, *serviceSide_, installDir_));
    // 17.
    if (!firstStart_) {
        HANDLE thread = StartPipeServer(&pipeContext_);
        if (thread == nullptr) {
            WSACleanup();
            winsockStarted_ = false;
            return Error("Error: PipeServer Thread konnte nicht gestartet werden");
        }
        pipeThread_ = thread;
    }
    // 18.
    AddTrayIcon(VK_ICO_TRAY);
    // 19.
    if (firstStart_) {
        MessageDialog(hwnd_, Notice, nullptr,
                      "Sie haben den '%s' zum ersten mal gestartet.\\Schliessen Sie dieses "
                      "Fenster und lesen Sie unbedingt die Hilfe zur Konfiguration des "
                      "Programms. Die Hilfe erreichen Sie \xFC"
                      "ber das Fragezeichen oben im "
                      "Rand.",
                      kProgramTitle);
    } else {
        services_->ShowServiceState(kServiceName, true, kCommandNone);
    }
}

void TForm1::CheckEditorFields() {
    const bool complete = IsWindowEnabled(edit1_) && IsWindowEnabled(edit2_) &&
                          IsWindowEnabled(edit3_) && GetWindowTextLengthA(edit1_) > 0 &&
                          GetWindowTextLengthA(edit2_) > 0 && GetWindowTextLengthA(edit3_) > 0;
    TMyButton& save = buttons_[kSaveButton];
    if (complete != save.Enabled()) save.SetEnabled(complete);
    if (buttons_[kDeleteButton].Enabled()) buttons_[kDeleteButton].SetEnabled(false);
}

void TForm1::RequestClose() {
    // The shutdown runs once; a close during a save or a service command waits for its end.
    if (shuttingDown_ || closed_) return;
    if (busy_ > 0) {
        closePending_ = true;
        return;
    }
    OnFormClose();
    DestroyWindow(hwnd_);
}

void TForm1::OnFormClose() {
    // 1, 2.
    shuttingDown_ = true;
    label2_.SetText("Das Programm wird beendet");
    tk::SetScreenCursor(tk::kBusyCursor);
    // 3.
    ::WaitWithMessages(*waiter_, 2000);
    // 4.
    decorReady_ = false;
    adapterSide_->ClearAdapterTree();
    treeFont_.Reset();
    // 5.
    if (winsockStarted_) WSACleanup();
    winsockStarted_ = false;
    for (auto& bitmap : frame_) bitmap.Reset();
    // 6.
    RemoveTrayIcon();
    // 7.
    if (pipeThread_ != INVALID_HANDLE_VALUE) {
        WakePipeServer();
        tk::ProcessMessages();
        // Messages the pipe thread sends to this window are handled while waiting for it.
        const DWORD until = GetTickCount() + 10000;
        for (;;) {
            const DWORD now = GetTickCount();
            const DWORD left = static_cast<int>(until - now) > 0 ? until - now : 0;
            const DWORD r = MsgWaitForMultipleObjects(1, &pipeThread_, FALSE, left, QS_SENDMESSAGE);
            if (r == WAIT_OBJECT_0 + 1) {
                MSG msg;
                PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // handles the sent messages
                continue;
            }
            if (r != WAIT_OBJECT_0) tk::Terminate();
            break;
        }
        CloseHandle(pipeThread_);
        pipeThread_ = INVALID_HANDLE_VALUE;
    }
    // 8. The editor goes first: it holds the guard's address.
    editor_.reset();
    statusEvent_.reset();
    tk::SetScreenCursor(0);
    closed_ = true;
}

void TForm1::RunBusy(void (TForm1::*operation)()) {
    ++busy_;
    (this->*operation)();
    --busy_;
    if (busy_ == 0 && closePending_) {
        closePending_ = false;
        PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    }
}

void TForm1::OnSaveClick() {
    if (editor_) editor_->SaveAccount();
}

void TForm1::OnDeleteClick() {
    if (editor_) editor_->DeleteAccount();
}

void TForm1::OnServiceClick(int command) {
    if (!services_) return;
    ++busy_;
    // The buttons' own handlers: Uninstall asks first, Stop resets the message line after.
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
    }
    --busy_;
    if (busy_ == 0 && closePending_) {
        closePending_ = false;
        PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    }
}

// --- painting ---------------------------------------------------------------------------------

void TForm1::PaintTitleBar(HDC hdc) {
    if (!decorReady_) {
        RECT bar = {0, 0, kWidth, 25};
        FillRect(hdc, &bar, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    HDC memory = CreateCompatibleDC(hdc);
    auto draw = [&](HBITMAP bitmap, const RECT& to) {
        if (bitmap == nullptr) return;
        BITMAP info;
        GetObjectA(bitmap, sizeof(info), &info);
        HGDIOBJ old = SelectObject(memory, bitmap);
        SetStretchBltMode(hdc, COLORONCOLOR);
        StretchBlt(hdc, to.left, to.top, to.right - to.left, to.bottom - to.top, memory, 0, 0,
                   info.bmWidth, info.bmHeight, SRCCOPY);
        SelectObject(memory, old);
    };
    draw(frame_[0].get(), RECT{0, 0, 16, 25});
    draw(frame_[1].get(), titleStretch_);
    draw(frame_[2].get(), RECT{kWidth - 16, 0, kWidth, 25});
    DeleteDC(memory);
}

void TForm1::OnFormPaint(HDC hdc) { PaintTitleBar(hdc); }

LRESULT TForm1::OnColour(HDC hdc, HWND control) {
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, control == staticText_[4] ? kBlue : kBlack);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT TForm1::OnTreeViewDrawItem(NMTVCUSTOMDRAW* draw) {
    NMCUSTOMDRAW& cd = draw->nmcd;
    if (cd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd.dwDrawStage != CDDS_ITEMPREPAINT || !decorReady_) return CDRF_DODEFAULT;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(cd.dwItemSpec);
    RECT text;
    if (!TreeView_GetItemRect(treeView1_, item, &text, TRUE)) {
        return CDRF_DODEFAULT;
    }
    TVITEMA tv = {};
    char label[256];
    tv.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    tv.hItem = item;
    tv.pszText = label;
    tv.cchTextMax = sizeof(label);
    tv.stateMask = TVIS_EXPANDED;
    if (!SendMessageA(treeView1_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) label[0] = 0;
    const uint32_t* kind = reinterpret_cast<const uint32_t*>(tv.lParam);
    const bool marked = kind != nullptr && *kind == 4;
    HDC hdc = cd.hdc;
    if (text.left > 20) {
        const bool sibling = TreeView_GetNextSibling(treeView1_, item) != nullptr;
        ImageList_Draw(imageList1_, sibling ? 3 : 2, hdc, 2, text.top, ILD_NORMAL);
        ImageList_Draw(imageList1_, marked ? 7 : 4, hdc, text.left - 16, text.top, ILD_NORMAL);
    } else {
        const bool expanded = (tv.state & TVIS_EXPANDED) != 0;
        ImageList_Draw(imageList1_, expanded ? 5 : 1, hdc, text.left - 16, text.top, ILD_NORMAL);
    }
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, kind != nullptr && (*kind == 4 || *kind == 2) ? kBlue : kBlack);
    HGDIOBJ old = SelectObject(hdc, treeFont_.get());
    TextOutA(hdc, text.left + 4, text.top, label, lstrlenA(label));
    SelectObject(hdc, old);
    return CDRF_SKIPDEFAULT;
}

// --- messages ---------------------------------------------------------------------------------

LRESULT TForm1::OnCommand(WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if ((id == kIdEdit1 || id == kIdEdit2 || id == kIdEdit3) && code == EN_CHANGE) {
        CheckEditorFields();
    } else if (id == kIdCheckBox1 && code == BN_CLICKED) {
        OnCheckBox1Click();
    } else if (id == kIdComboBox1 && code == CBN_SELCHANGE) {
        char text[16];
        tk::GetText(comboBox1_, text, sizeof(text));
        OnComboBoxChange(text, *adapters_, *adapterSide_);
    }
    return 0;
}

LRESULT TForm1::OnNotify(NMHDR* header) {
    if (header->hwndFrom == treeView1_ && header->code == NM_CUSTOMDRAW) {
        return OnTreeViewDrawItem(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
    }
    if (header->hwndFrom == treeView1_ && header->code == NM_CLICK && editor_) {
        // The node under the mouse is selected first, as a press on it would.
        TVHITTESTINFO hit = {};
        GetCursorPos(&hit.pt);
        ScreenToClient(treeView1_, &hit.pt);
        HTREEITEM item = TreeView_HitTest(treeView1_, &hit);
        if (item != nullptr && (hit.flags & TVHT_ONITEM) != 0)
            TreeView_SelectItem(treeView1_, item);
        TreeViewClick click;
        HTREEITEM selected = TreeView_GetSelection(treeView1_);
        click.selected = selected != nullptr;
        click.underMouse = selected != nullptr && selected == item;
        if (selected != nullptr) {
            char text[256] = {};
            TVITEMA tv = {};
            tv.mask = TVIF_TEXT | TVIF_PARAM;
            tv.hItem = selected;
            tv.pszText = text;
            tv.cchTextMax = sizeof(text);
            TreeView_GetItem(treeView1_, &tv);
            click.topLevel = TreeView_GetParent(treeView1_, selected) == nullptr;
            click.adapterIdNode =
                tv.lParam != 0 && *reinterpret_cast<int32_t*>(tv.lParam) == kNodeValueMarkedAdapter;
            click.text = text;
        }
        editor_->OnTreeViewMouseDown(click);
        return 0;
    }
    if (header->hwndFrom == listView1_ && editor_ &&
        (header->code == NM_CLICK || header->code == NM_RCLICK)) {
        RunBusy(header->code == NM_CLICK ? &TForm1::OnListViewLeft : &TForm1::OnListViewRight);
        return header->code == NM_RCLICK ? 1 : 0;
    }
    return 0;
}

void TForm1::OnListViewLeft() { editor_->OnListViewMouseDown(true, false); }
void TForm1::OnListViewRight() { editor_->OnListViewMouseDown(false, true); }

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (RunSentChange(message, lParam)) return 0;
    switch (message) {
        case WM_QUERYENDSESSION:
            RequestClose();
            return 1;
        case WM_TRAYNOTIFY:
            OnTrayNotify(lParam);
            return 0;
        case WM_SHOWDIALOG:
            if (lParam != 0) ShowDialogRequest(*reinterpret_cast<DialogRequest*>(lParam));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && constructed_) OnFormActivate();
            break;
        case kActivateLater:
            if (constructed_) OnFormActivate();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd_, &ps);
            OnFormPaint(hdc);
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_MOUSEMOVE:
            OnFormMouseMove(wParam, static_cast<short>(LOWORD(lParam)),
                            static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_SETCURSOR:
            if (tk::ApplyCursor(reinterpret_cast<HWND>(wParam))) return TRUE;
            break;
        case WM_COMMAND:
            return OnCommand(wParam, lParam);
        case WM_NOTIFY:
            return OnNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return OnColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_CLOSE:
            RequestClose();
            return 0;
        case WM_DESTROY:
            if (!closed_) RemoveTrayIcon();
            PostQuitMessage(0);
            return 0;
        default:
            if (message == taskbarCreated_ && taskbarCreated_ != 0) {
                // Explorer restarted: the icon must be added again.
                if (trayIconWanted_) AddTrayIcon(VK_ICO_TRAY);
                return 0;
            }
    }
    return Window::OnMessage(message, wParam, lParam);
}

// --- tray icon and window behaviour -----------------------------------------------------------

void TForm1::AddTrayIcon(const char* iconName) {
    if (shuttingDown_) return;
    trayIconWanted_ = true;
    HICON icon = static_cast<HICON>(LoadImageA(ProgramInstance(), iconName, IMAGE_ICON, 16, 16, 0));
    if (icon == nullptr) return;
    NOTIFYICONDATAA data = {};
    data.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = hwnd_;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAYNOTIFY;
    data.hIcon = icon;
    lstrcpynA(data.szTip, kProgramTitle, sizeof(data.szTip));
    if (Shell_NotifyIconA(NIM_ADD, &data)) trayIconAdded_ = true;
    DestroyIcon(icon);
}

void TForm1::RemoveTrayIcon() {
    NOTIFYICONDATAA data = {};
    data.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = hwnd_;
    data.uID = kTrayIconId;
    Shell_NotifyIconA(NIM_DELETE, &data);
    trayIconAdded_ = false;
    trayIconWanted_ = false;
}

void TForm1::OnImage7Click() {
    if (!shuttingDown_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
}

void TForm1::OnImage8Click() {
    ShowWindow(hwnd_, SW_MINIMIZE);
    // Without a notification icon the taskbar button stays, so the program stays reachable.
    if (trayIconAdded_) ShowWindow(hwnd_, SW_HIDE);
}

void TForm1::OnTrayNotify(LPARAM mouseMessage) {
    if (static_cast<UINT>(mouseMessage) != WM_RBUTTONDOWN) return;
    ShowWindow(hwnd_, SW_SHOW);
    ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
}

void TForm1::OnFormMouseMove(WPARAM keys, int x, int y) {
    if ((keys & MK_LBUTTON) == 0) return;
    const POINT p = {x, y};
    if (!PtInRect(&drag_, p)) return;
    ReleaseCapture();
    SendMessageA(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

// --- info area and links ----------------------------------------------------------------------

namespace {
void Open(HWND owner, const char* target) {
    ShellExecuteA(owner, "open", target, nullptr, nullptr, SW_SHOWDEFAULT);
}
}  // namespace

void TForm1::Image9Click() {
    // A folder too long for the address opens nothing rather than a cut address.
    char address[kLinkBufferSize];
    if (BuildHelpAddress(installDir_, address, sizeof(address))) Open(hwnd_, address);
}

void TForm1::OnImage10Click() {
    char path[kLinkBufferSize];
    if (!BuildLogPath(installDir_, path, sizeof(path))) return;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        Open(hwnd_, path);
    }
}

void TForm1::OnImage11Click() {
    MessageDialog(hwnd_, Notice, kProgramTitle,
                  "%s\\Version 1.0.4\\Dynamische DNS Eintr\xE4ge f\xFCr IPV4 und IPV6 bei "
                  "www.reveve.example\\Konten, Service und Statusmeldungen in einem Fenster",
                  kProgramTitle);
}

void TForm1::OnLabel6Click() {
    char text[8];
    if (tk::GetText(label6_.hwnd(), text, sizeof(text)) < 4) return;
    label6_.SetText("...");
    label6_.SetColour(kBlack);
    tk::SetWindowCursor(label6_.hwnd(), 0);
    OnImage10Click();
}

void TForm1::OnLogoClick() { Open(hwnd_, kProviderAddress); }

void TForm1::OnCheckBox1Click() {
    // A failed save gives no message and the box keeps its new state, unless the file was
    // refused as unreadable: then nothing was written and the box shows the file again.
    const bool on = SendMessageA(checkBox1_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (!store_.SetFlag("#logfile", "log", on, true) && store_.Problem() != IniTextProblem::kNone) {
        SendMessageA(checkBox1_, BM_SETCHECK, on ? BST_UNCHECKED : BST_CHECKED, 0);
        MessageDialog(hwnd_, Notice, "Fehler", "%s", SaveFailedNotice(store_, nullptr).c_str());
    }
}
