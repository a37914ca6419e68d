// The real vorlanek_project.exe, started from an installation folder of its own and looked at
// from outside: its windows, rectangles, texts, states and files.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "gui/data/ini_notices.h"
#include "gui/shell/dialog_form_win32.h"
#include "gui/shell/main_form_win32.h"
#include "gui/shell/message_dialog.h"
#include "gui_probe.h"

namespace {

// A key file whose 100 symbols are pairwise different.
std::string KeyFile() {
    // Builds four lines of 40 hex pairs each, 160 bytes in all. Byte n is n*3 mod 256 plus 1, cut
    // to 8 bits, so n=0 gives "01" and n=85 gives "00". Because 3 and 256 share no factor, no byte
    // value repeats.
    std::string key = "<RevEve key>\r\n";
    for (int line = 0; line < 4; ++line) {
        for (int i = 0; i < 40; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02X", ((line * 40 + i) * 3 % 256 + 1) & 0xFF);
            key += hex;
        }
        key += "\r\n";
    }
    return key;
}

// The normal settings: an install date, an IP server on a local port, an IPv4 account and an IPv6
// account ("+" section with an interface id). The program lists these two accounts in its list
// view.
const char kNormalIni[] =
    "[#install]\r\ndate=01.01.2026 10:00:00\r\n\r\n[#ipserver]\r\nserver0=http://127.0.0.1:9/\r\n"
    "\r\n[a.example.org]\r\ndata=AAAA\r\n\r\n[+b.example.org]\r\ndata=AAAA\r\nid={1}\r\n\r\n";

// An 8-bit text as an editor saves it in "Unicode" (UTF-16, little-endian), without the mark.
std::string Utf16(const std::string& text) {
    // Puts a zero byte after every character. That is UTF-16LE only for characters below 0x80,
    // which covers the ASCII ini text this is used with.
    std::string out;
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string ProgramPath() {
    // Puts drive Z: in front of the build's path and turns its slashes into backslashes, so
    // /b/x.exe becomes Z:\b\x.exe.
    std::string path = "Z:" VK_PROJECT_EXE;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

class Installation {
  public:
    explicit Installation(const char* name) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        // GetTempPathA ends in a backslash, so the folder name can be appended directly.
        // CreateDirectoryA failing on an existing folder is ignored, which lets several objects
        // share one folder name.
        dir_ = std::string(temp) + name;
        CreateDirectoryA(dir_.c_str(), nullptr);
        CreateDirectoryA((dir_ + "\\data").c_str(), nullptr);
        CreateDirectoryA((dir_ + "\\logfiles").c_str(), nullptr);
        // Settings and key left over from an earlier run on the same folder are removed, so every
        // test starts without them. The backup file is not removed here.
        DeleteFileA((dir_ + "\\data\\prog.ini").c_str());
        DeleteFileA((dir_ + "\\data\\key.crt").c_str());
        // FALSE lets the copy overwrite an executable left over from an earlier run.
        CopyFileA(ProgramPath().c_str(), Exe().c_str(), FALSE);
    }
    std::string Exe() const { return dir_ + "\\vorlanek_project.exe"; }
    const std::string& Dir() const { return dir_; }
    std::string Ini() const { return ReadFileBytes(dir_ + "\\data\\prog.ini"); }
    std::string Backup() const { return ReadFileBytes(dir_ + "\\data\\prog.ini.bak"); }
    void WriteIni(const std::string& text) { WriteFileBytes(dir_ + "\\data\\prog.ini", text); }
    void WriteBackup(const std::string& text) {
        WriteFileBytes(dir_ + "\\data\\prog.ini.bak", text);
    }
    void WriteKey() { WriteFileBytes(dir_ + "\\data\\key.crt", KeyFile()); }

  private:
    std::string dir_;
};

class Program {
  public:
    bool Start(const Installation& install) {
        STARTUPINFOA si = {sizeof(si)};
        // CreateProcessA may write into the command line, so it gets a writable buffer
        // (&command[0]) rather than a literal. The path is quoted so that blanks in the temp
        // folder do not split it.
        std::string command = "\"" + install.Exe() + "\"";
        return CreateProcessA(install.Exe().c_str(), &command[0], nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, &si, &pi_) != 0;
    }
    ~Program() {
        if (pi_.hProcess == nullptr) return;
        // If the process is still running, it is first asked to close through its window. It is
        // killed only after 15 s without an exit, and then given another 5 s to go.
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
            if (HWND form = Form()) PostMessageA(form, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(pi_.hProcess, 15000) == WAIT_TIMEOUT) {
                TerminateProcess(pi_.hProcess, 1);
                WaitForSingleObject(pi_.hProcess, 5000);
            }
        }
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    DWORD Id() const { return pi_.dwProcessId; }
    HANDLE Process() const { return pi_.hProcess; }
    HWND Form() const { return probe::FindTopLevel(kFormClass, pi_.dwProcessId); }
    HWND Dialog() const { return probe::FindTopLevel("TDialogForm", pi_.dwProcessId); }
    // The window once its first activation placed the buttons.
    HWND WaitForForm() const {
        HWND form = nullptr;
        probe::WaitFor(
            [&] {
                form = Form();
                // The form exists before its first activation has laid out the controls. Waiting
                // until the Delete button is visible makes sure the geometry checks see final
                // positions.
                return form != nullptr && IsWindowVisible(GetDlgItem(form, kIdButtonDelete));
            },
            20000);
        return form;
    }
    HWND WaitForDialog() const {
        HWND dialog = nullptr;
        // Matches any top-level window of the dialog class that belongs to this process, whichever
        // notice it shows.
        probe::WaitFor([&] { return (dialog = Dialog()) != nullptr; }, 20000);
        return dialog;
    }
    bool WaitForExit(DWORD* code, DWORD milliseconds = 15000) const {
        // Returns false on timeout, which leaves *code untouched.
        if (WaitForSingleObject(pi_.hProcess, milliseconds) != WAIT_OBJECT_0) return false;
        return GetExitCodeProcess(pi_.hProcess, code) != 0;
    }

  private:
    PROCESS_INFORMATION pi_ = {};
};

// Closes a dialog of the program with its close mark.
void CloseDialog(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    // Clicks 15 pixels left of the right edge and 12 below the top, measured from the window's
    // width. It then waits until the window handle is destroyed.
    probe::Click(dialog, r.right - r.left - 15, 12);
    probe::WaitFor([&] { return !IsWindow(dialog); });
}

// Each test has an installation folder of its own, named after the test, and usually the
// program started on it as a user finds it: key file, prog.ini with two accounts, window shown.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { VK_REQUIRE_DISPLAY(); }

    // The per-test folder keeps tests from sharing prog.ini. For example, the test
    // SaveButtonFollowsTheThreeEdits runs in vk_gui_SaveButtonFollowsTheThreeEdits.
    static std::string Folder() {
        return std::string("vk_gui_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // The program on a normal installation, until its first activation placed the buttons.
    void StartNormally() {
        install.WriteKey();
        install.WriteIni(kNormalIni);
        ASSERT_TRUE(program.Start(install));
        form = program.WaitForForm();
        ASSERT_NE(form, nullptr);
    }

    // Declared before program, so it is built first and destroyed last. The running program is
    // shut down by ~Program while its folder still exists.
    Installation install{Folder().c_str()};
    Program program;
    HWND form = nullptr;
};

// x and y are the offset from the form's window corner, w and h the size.
struct Expected {
    const char* name;
    int id;
    int x, y, w, h;
};

TEST_F(MainWindowTest, EveryControlLiesWhereTheLayoutPutsIt) {
    ASSERT_NO_FATAL_FAILURE(StartNormally());

    RECT window;
    GetWindowRect(form, &window);
    EXPECT_EQ(window.right - window.left, 491);
    EXPECT_EQ(window.bottom - window.top, 362);
    // Centred on the screen: on 1024x768 the window's corner is ((1024-491)/2, (768-362)/2) =
    // (266, 203).
    EXPECT_EQ(window.left, (GetSystemMetrics(SM_CXSCREEN) - 491) / 2);
    EXPECT_EQ(window.top, (GetSystemMetrics(SM_CYSCREEN) - 362) / 2);
    EXPECT_EQ(probe::Text(form), "Vorlanek RevEve Updater");
    EXPECT_EQ(GetWindowLongA(form, GWL_STYLE) & (WS_CAPTION | WS_BORDER | WS_THICKFRAME), 0);

    // GetWindowRgn copies into an existing region, so an empty one is created first and deleted
    // after use.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(form, region), ERROR);
    RECT box;
    GetRgnBox(region, &box);
    // The platform's round rectangle leaves out the right and bottom edge.
    EXPECT_EQ(box.right, 490);
    EXPECT_EQ(box.bottom, 361);
    // The corners (0,0) and (489,360) fall outside because of the rounding. (6,0) on the top edge
    // just past the curve and the centre (245,180) lie inside.
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 489, 360));
    EXPECT_TRUE(PtInRegion(region, 6, 0));
    EXPECT_TRUE(PtInRegion(region, 245, 180));
    DeleteObject(region);

    // Controls on the right and bottom edge are given relative to W and H. For example, the
    // bottom-right corner image sits at (491-17, 362-17) = (474, 345).
    const int W = 491, H = 362;
    const Expected controls[] = {
        {"Label2", kIdLabel2, 10, 6, 250, 13},
        {"Image7", kIdImage1 + 6, 472, 6, 10, 16},
        {"Image8", kIdImage1 + 7, 458, 6, 10, 16},
        {"Image9", kIdImage1 + 8, 446, 6, 10, 16},
        {"Image10", kIdImage1 + 9, 434, 5, 10, 16},
        {"Image11", kIdImage1 + 10, 422, 5, 10, 16},
        {"Image1", kIdImage1, 0, 24, 2, H - 40},
        {"Image2", kIdImage1 + 1, W - 3, 24, 2, H - 35},
        {"Image3", kIdImage1 + 2, 0, H - 17, 16, 16},
        {"Image4", kIdImage1 + 3, W - 17, H - 17, 16, 16},
        {"Image5", kIdImage1 + 4, 16, H - 3, W - 32, 2},
        {"StaticText1", kIdStaticText1, 12, 32, 169, 17},
        {"Edit1", kIdEdit1, 12, 52, 185, 21},
        {"ComboBox1", kIdComboBox1, 204, 52, 58, 22},
        {"StaticText2", kIdStaticText2, 12, 84, 169, 17},
        {"Edit2", kIdEdit2, 12, 104, 185, 21},
        {"CheckBox1", kIdCheckBox1, 212, 105, 53, 17},
        {"StaticText3", kIdStaticText3, 12, 136, 157, 17},
        {"Edit3", kIdEdit3, 12, 156, 249, 21},
        {"StaticText5", kIdStaticText5, 12, 188, 217, 17},
        {"StaticText4", kIdStaticText4, 12, 213, 249, 20},
        {"ListView1", kIdListView1, 276, 36, 205, 161},
        {"TreeView1", kIdTreeView1, 12, 240, 357, 109},
        {"Panel1", kIdPanel1, 12, 240, 357, 109},
        {"Konto Speichern", kIdButtonSave, W - 220, 210, 100, 20},
        {"Konto L\xF6schen", kIdButtonDelete, W - 112, 210, 100, 20},
        {"Install Service", kIdButtonInstall, W - 112, 240, 100, 20},
        {"Uninstall Service", kIdButtonUninstall, W - 112, 270, 100, 20},
        {"Start Service", kIdButtonStart, W - 112, 300, 100, 20},
        {"Stop Service", kIdButtonStop, W - 112, 330, 100, 20},
    };
    for (const Expected& e : controls) {
        SCOPED_TRACE(e.name);
        HWND control = GetDlgItem(form, e.id);
        ASSERT_NE(control, nullptr);
        // The checks compare right and bottom with width and height, so the RECT from
        // probe::RectIn carries x, y, width and height.
        const RECT r = probe::RectIn(form, control);
        EXPECT_EQ(r.left, e.x);
        EXPECT_EQ(r.top, e.y);
        EXPECT_EQ(r.right, e.w);
        EXPECT_EQ(r.bottom, e.h);
    }
    // Inside Panel1, relative to its inner corner.
    HWND panel = GetDlgItem(form, kIdPanel1);
    EXPECT_TRUE(IsWindowVisible(panel));
    // The screen position of the panel's client origin. Subtracting it from a child's window
    // rectangle gives the child's place inside the panel.
    POINT inner = {0, 0};
    ClientToScreen(panel, &inner);
    const Expected inPanel[] = {
        {"Label4", kIdLabel4, 6, 6, 357 - 12, 16},
        {"Label6", kIdLabel6, 6, 29, 357 - 12, 16},
        {"Image6", kIdImage1 + 5, 18, 56, 316, 40},
    };
    for (const Expected& e : inPanel) {
        SCOPED_TRACE(e.name);
        HWND control = GetDlgItem(panel, e.id);
        ASSERT_NE(control, nullptr);
        RECT r;
        GetWindowRect(control, &r);
        EXPECT_EQ(r.left - inner.x, e.x);
        EXPECT_EQ(r.top - inner.y, e.y);
        EXPECT_EQ(r.right - r.left, e.w);
        EXPECT_EQ(r.bottom - r.top, e.h);
    }

    // Texts, limits and states.
    const struct {
        int id;
        const char* text;
    } texts[] = {
        {kIdLabel2, "Vorlanek RevEve Updater"},
        {kIdStaticText1, "RevEve Domainname"},
        {kIdStaticText2, "RevEve Benutzername"},
        {kIdStaticText3, "RevEve Passwort"},
        {kIdStaticText5, "IPV6 Netzwerk Adapter ID"},
        {kIdStaticText4, ""},
        {kIdComboBox1, "IPV4"},
        {kIdCheckBox1, "Log"},
        {kIdButtonSave, "Konto Speichern"},
        {kIdButtonStop, "Stop Service"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(probe::Text(GetDlgItem(form, t.id)), t.text);
    }
    // "Server stopped" until the status pipe thread, started on a normal start, waits.
    const std::string state = probe::Text(GetDlgItem(panel, kIdLabel4));
    // Either text is accepted because the status pipe thread may or may not have started waiting
    // when the text is read.
    EXPECT_TRUE(state == "Server stopped" || state == "Wait for messages of the service ...")
        << state;
    EXPECT_EQ(probe::Text(GetDlgItem(panel, kIdLabel6)), "...");
    // EM_GETLIMITTEXT returns the character limit set on each edit, and EM_GETPASSWORDCHAR returns
    // the character that masks the password edit.
    for (int id : {kIdEdit1, kIdEdit2, kIdEdit3}) {
        EXPECT_EQ(SendMessageA(GetDlgItem(form, id), EM_GETLIMITTEXT, 0, 0), 60);
    }
    EXPECT_EQ(SendMessageA(GetDlgItem(form, kIdEdit3), EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_EQ(SendMessageA(GetDlgItem(form, kIdComboBox1), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(GetDlgItem(form, kIdCheckBox1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(GetDlgItem(form, kIdListView1), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, kIdButtonSave)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, kIdButtonDelete)));
    // The service buttons follow the service's state in this Wine prefix: not installed,
    // installed, or running. All four stay disabled until the activation's query has
    // answered, which takes a while when other tests keep Wine's service manager busy.
    auto serviceButtons = [&] {
        std::string states;
        // Relies on the four service button ids running in order Install, Uninstall, Start, Stop.
        // The result is a string such as "0110".
        for (int id = kIdButtonInstall; id <= kIdButtonStop; ++id) {
            states += IsWindowEnabled(GetDlgItem(form, id)) ? '1' : '0';
        }
        return states;
    };
    std::string states = serviceButtons();
    // Polls for up to 100 times 100 ms, 10 s in all, while all four buttons are still disabled.
    for (int i = 0; i < 100 && states == "0000"; ++i) {
        Sleep(100);
        states = serviceButtons();
    }
    // "1000" is the not-installed state (only Install), "0110" installed (Uninstall and Start),
    // "0101" running (Uninstall and Stop).
    EXPECT_TRUE(states == "1000" || states == "0110" || states == "0101") << states;
}

TEST_F(MainWindowTest, SaveButtonFollowsTheThreeEdits) {
    ASSERT_NO_FATAL_FAILURE(StartNormally());
    HWND save = GetDlgItem(form, kIdButtonSave);
    const struct {
        const char *name, *user, *password;
        bool enabled;
    } rows[] = {
        {"a.example.org", "", "", false},
        {"a.example.org", "max", "", false},
        {"a.example.org", "max", "pw", true},
        {"", "max", "pw", false},
        {"x", "y", "z", true},
        {"x", "", "z", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + "/" + row.user + "/" + row.password);
        // WM_SETTEXT on an edit makes it send EN_CHANGE to its parent. Since SendMessageA returns
        // only after the program has handled the message, the button state can be read right
        // after.
        SendMessageA(GetDlgItem(form, kIdEdit1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(row.name));
        SendMessageA(GetDlgItem(form, kIdEdit2), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(row.user));
        SendMessageA(GetDlgItem(form, kIdEdit3), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(row.password));
        // Save is enabled only when name, user and password are all non-empty. A single blank
        // field, as in the rows with "", disables it.
        EXPECT_EQ(IsWindowEnabled(save) != 0, row.enabled);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, kIdButtonDelete)));
    }
}

// The windows of the notification area's icons (Wine shows each as a child of its tray).
std::vector<HWND> TrayIcons() {
    std::vector<HWND> icons;
    // Both the standalone tray windows and the Shell_TrayWnd window are searched. Each top-level
    // window of either class contributes its visible children.
    for (const char* tray : {"__winex11_standalone_tray", "Shell_TrayWnd"}) {
        for (HWND t = FindWindowExA(nullptr, nullptr, tray, nullptr); t != nullptr;
             t = FindWindowExA(nullptr, t, tray, nullptr)) {
            for (HWND icon = GetWindow(t, GW_CHILD); icon != nullptr;
                 icon = GetWindow(icon, GW_HWNDNEXT)) {
                if (IsWindowVisible(icon)) icons.push_back(icon);
            }
        }
    }
    return icons;
}

// A press and release of a mouse button at a screen point, as X11 input (xdotool runs on the
// host; Wine starts it but cannot wait for it).
void RealClick(int x, int y, int button) {
    // Wine runs the host's /bin/sh. Buttons 1 and 3 are xdotool's left and right button.
    std::string command = "/bin/sh -c \"xdotool mousemove " + std::to_string(x) + " " +
                          std::to_string(y) + " click " + std::to_string(button) + "\"";
    STARTUPINFOA startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    // The process handles are closed at once without waiting. Callers instead wait for the click's
    // effect on the window.
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

// Counts as shown only when the window is visible and not iconic. A window hidden into the tray or
// minimised to the taskbar both count as away.
bool Shown(HWND form) { return IsWindowVisible(form) && !IsIconic(form); }

// The minimise mark, clicked.
bool Minimise(HWND form) {
    // Image8 is the minimise mark. With a tray icon present the window becomes invisible rather
    // than iconic, which is what the wait checks.
    probe::Click(GetDlgItem(form, kIdImage1 + 7), 5, 8);
    return probe::WaitFor([&] { return !IsWindowVisible(form); });
}

// Takes the icon out of the notification area, as a restarting Explorer loses it.
void DropTrayIcon(HWND form) {
    NOTIFYICONDATAA data = {};
    // NIM_DELETE finds the icon by window handle and uID, so only these two and the size are
    // filled in.
    data.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = form;
    data.uID = kTrayIconId;
    Shell_NotifyIconA(NIM_DELETE, &data);
}

// The program on a normal installation, its icon in Wine's notification area.
class TrayTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // VK_REQUIRE_DISPLAY in the base SetUp may have skipped the test, and then nothing is
        // started.
        if (IsSkipped()) return;
        // The notification area belongs to Wine's desktop process, which starts with the
        // desktop.
        GetDesktopWindow();
        // GetDesktopWindow just above brings up Wine's desktop process, so the notification area
        // can appear here.
        ASSERT_TRUE(probe::WaitFor([] { return FindWindowA("Shell_TrayWnd", nullptr); }))
            << "no notification area";
        ASSERT_NO_FATAL_FAILURE(StartNormally());
        // Exactly one icon is required, so icons of other programs in the area would make this
        // set-up fail.
        ASSERT_TRUE(probe::WaitFor([] { return TrayIcons().size() == 1; })) << "no tray icon";
    }
};

TEST_F(TrayTest, MinimiseHidesAndAClickOfEitherButtonOnTheIconRestores) {
    // The user's way: a real click on the icon, with the left and with the right button.
    for (int button : {1, 3}) {
        SCOPED_TRACE(button == 1 ? "left" : "right");
        ASSERT_TRUE(Minimise(form)) << "no taskbar button while the icon exists";
        // A mouse move and a left button release from the icon must not restore the window. Only
        // the real click below does.
        SendMessageA(form, WM_TRAYNOTIFY, kTrayIconId, WM_MOUSEMOVE);
        SendMessageA(form, WM_TRAYNOTIFY, kTrayIconId, WM_LBUTTONUP);
        EXPECT_FALSE(IsWindowVisible(form));
        const std::vector<HWND> icons = TrayIcons();
        ASSERT_EQ(icons.size(), 1u);
        RECT icon;
        GetWindowRect(icons[0], &icon);
        // Clicks the centre of the icon's window on screen.
        RealClick((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2, button);
        EXPECT_TRUE(probe::WaitFor([&] { return Shown(form); }));
    }
}

TEST_F(TrayTest, TheIconComesBackAfterExplorerRestarts) {
    // Explorer's new notification area is empty; its broadcast asks for the icons again.
    DropTrayIcon(form);
    ASSERT_TRUE(probe::WaitFor([] { return TrayIcons().empty(); }));
    // "TaskbarCreated" is the message name that Explorer's broadcast uses. Sending it directly
    // stands for the broadcast after a restart.
    SendMessageA(form, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(probe::WaitFor([] { return TrayIcons().size() == 1; }));
    // An icon that went unnoticed is put in again when the window goes into it.
    DropTrayIcon(form);
    ASSERT_TRUE(probe::WaitFor([] { return TrayIcons().empty(); }));
    // Minimising must put the icon back, or the window would be left hidden without any way to
    // restore it.
    EXPECT_TRUE(Minimise(form));
    EXPECT_TRUE(probe::WaitFor([] { return TrayIcons().size() == 1; }));
    SendMessageA(form, WM_TRAYNOTIFY, kTrayIconId, WM_LBUTTONDOWN);
    EXPECT_TRUE(probe::WaitFor([&] { return Shown(form); }));
}

TEST_F(TrayTest, RestoringOntoAMonitorThatIsGoneCentresTheWindow) {
    // Where a second monitor was: nowhere on this screen now.
    SetWindowPos(form, nullptr, 2500, 1600, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(Minimise(form));
    SendMessageA(form, WM_TRAYNOTIFY, kTrayIconId, WM_LBUTTONDOWN);
    ASSERT_TRUE(probe::WaitFor([&] { return Shown(form); }));
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT r;
    GetWindowRect(form, &r);
    // The window is centred in the work area, not the full screen. For a work area of
    // (0,0)-(1024,740): left (1024-491)/2 = 266, top (740-362)/2 = 189.
    EXPECT_EQ(r.left, work.left + (work.right - work.left - 491) / 2);
    EXPECT_EQ(r.top, work.top + (work.bottom - work.top - 362) / 2);
}

TEST_F(TrayTest, ANoticeWhileTheWindowIsAwayOpensInSight) {
    struct Row {
        const char* what;
        bool (*away)(HWND form);
    };
    // Captureless lambdas convert to the plain function pointer in Row.
    const Row rows[] = {
        {"hidden in the notification area", [](HWND form) { return Minimise(form); }},
        {"minimised",
         [](HWND form) {
             ShowWindow(form, SW_MINIMIZE);
             return probe::WaitFor([&] { return IsIconic(form) != FALSE; });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.away(form));
        // The info mark's notice, asked for while nobody sees the window.
        probe::Click(GetDlgItem(form, kIdImage1 + 10), 5, 8);
        HWND dialog = program.WaitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(Shown(form)) << "the window comes back with its notice";
        RECT d;
        GetWindowRect(dialog, &d);
        EXPECT_GE(d.left, 0);
        EXPECT_GE(d.top, 0);
        EXPECT_LE(d.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(d.bottom, GetSystemMetrics(SM_CYSCREEN));
        // While the notice is open the form is disabled, as for a modal dialog. It must become
        // enabled again once the notice is closed.
        EXPECT_FALSE(IsWindowEnabled(form));
        CloseDialog(dialog);
        EXPECT_TRUE(probe::WaitFor([&] { return IsWindowEnabled(form) != FALSE; }));
    }
}

// What another program sees of the window: its texts, states and place.
std::string WindowState(HWND form) {
    HWND panel = GetDlgItem(form, kIdPanel1);
    RECT r;
    GetWindowRect(form, &r);
    // Joins the panel's two status texts, the window corner, shown/away, enabled/disabled and the
    // number of accounts in the list with the field texts. Two snapshots are equal only if none of
    // these changed.
    std::string state =
        probe::Text(GetDlgItem(panel, kIdLabel4)) + "|" +
        probe::Text(GetDlgItem(panel, kIdLabel6)) + "|" + std::to_string(r.left) + "," +
        std::to_string(r.top) + "|" + (Shown(form) ? "shown" : "away") + "|" +
        (IsWindowEnabled(form) ? "enabled" : "disabled") + "|" +
        std::to_string(SendMessageA(GetDlgItem(form, kIdListView1), LVM_GETITEMCOUNT, 0, 0));
    for (int id : {kIdEdit1, kIdEdit2, kIdEdit3, kIdComboBox1, kIdStaticText4}) {
        state += "|" + probe::Text(GetDlgItem(form, id));
    }
    return state;
}

// One status message of the service as it comes over the pipe; true when answered "OK".
bool SendStatusMessage(uint32_t kind, const char* text) {
    std::string bytes = "[";
    // The frame is '[', the kind as four bytes, least significant first, a zero byte, one length
    // byte, the text and ']'.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((kind >> (8 * i)) & 0xFF);
    bytes += '\0';
    // The length takes a single byte. "Check IP a.example.org ..." has 26 characters, giving 0x1a.
    bytes += static_cast<char>(std::strlen(text));
    bytes += text;
    bytes += "]";
    std::string hex;
    // Each byte travels as two lowercase hex digits. For kind 25 with the text above, the message
    // starts "5b1900000000001a".
    for (unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", c);
        hex += pair;
    }
    // The reply must be exactly the two bytes "OK". A longer reply up to the buffer's 8 bytes
    // fails the comparison.
    char answer[8] = {};
    DWORD got = 0;
    return CallNamedPipeA("\\\\.\\pipe\\vorlanekdyndnsupdater", &hex[0],
                          static_cast<DWORD>(hex.size()), answer, sizeof(answer), &got, 5000) &&
           std::string(answer, got) == "OK";
}

// Finding 4 of the robustness review: another program posts or sends the window's private
// messages (the status hand-over's WM_APP + 2, the message dialog's 1226, ...) with junk.
TEST_F(MainWindowTest, AnotherProgramsPrivateMessagesDoNothing) {
    ASSERT_NO_FATAL_FAILURE(StartNormally());
    HWND panel = GetDlgItem(form, kIdPanel1);
    ASSERT_TRUE(probe::WaitFor([&] {
        return probe::Text(GetDlgItem(panel, kIdLabel4)) == "Wait for messages of the service ...";
    }));
    // The snapshot is taken only after the status thread waits on the pipe, so the status text
    // cannot change on its own afterwards.
    const std::string before = WindowState(form);

    // A message dialog's request, placed in the program's memory as its own threads kept one.
    DialogRequest request = {};
    request.question = 1;
    // The request names the form as owner and asks a question. Its address is one of the junk
    // values, so a handler that followed lParam or wParam as a pointer would find a plausible
    // request.
    request.owner = reinterpret_cast<uintptr_t>(form);
    lstrcpyA(request.caption, "Frage");
    lstrcpyA(request.text, "Gilt das?");
    // The request lives in the program's own address space, allocated and written from outside
    // through its process handle.
    void* remote = VirtualAllocEx(program.Process(), nullptr, sizeof(request),
                                  MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(WriteProcessMemory(program.Process(), remote, &request, sizeof(request), nullptr));
    const UINT messages[] = {WM_APP + 1,    WM_APP + 2,    WM_APP + 3,
                             WM_SHOWDIALOG, WM_TRAYNOTIFY, WM_USER + 1};
    // 6 messages times 6 values for wParam times 6 for lParam make 216 combinations. Each is
    // posted and sent to both the form and the panel.
    const LPARAM junk[] = {0, 1, -1, 0x7FFFFFFF, 0x10000, reinterpret_cast<LPARAM>(remote)};
    for (UINT message : messages) {
        for (LPARAM first : junk) {
            for (LPARAM second : junk) {
                SCOPED_TRACE(std::to_string(message) + " " + std::to_string(first) + " " +
                             std::to_string(second));
                PostMessageA(form, message, static_cast<WPARAM>(first), second);
                PostMessageA(panel, message, static_cast<WPARAM>(first), second);
                DWORD_PTR answer = 0;
                // SendMessageTimeoutA returns 0 when the window does not answer within 5 s or is
                // hung, so a stuck window fails the test here.
                ASSERT_NE(0, SendMessageTimeoutA(form, message, static_cast<WPARAM>(first), second,
                                                 SMTO_ABORTIFHUNG, 5000, &answer))
                    << "the window stopped answering";
                SendMessageTimeoutA(panel, message, static_cast<WPARAM>(first), second,
                                    SMTO_ABORTIFHUNG, 5000, &answer);
            }
        }
    }
    // Everything posted has been handled once a message sent after it is answered.
    DWORD_PTR answer = 0;
    ASSERT_NE(0, SendMessageTimeoutA(form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    EXPECT_EQ(WaitForSingleObject(program.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the program ended";
    EXPECT_EQ(program.Dialog(), nullptr) << "a dialog opened";
    EXPECT_EQ(WindowState(form), before);
    // A result still 0 shows that nothing filled in the planted request.
    DialogRequest after = {};
    ASSERT_TRUE(ReadProcessMemory(program.Process(), remote, &after, sizeof(after), nullptr));
    EXPECT_EQ(after.result, 0);

    // The service's own messages still reach the window.
    ASSERT_TRUE(SendStatusMessage(25, "Check IP a.example.org ..."));
    EXPECT_TRUE(probe::WaitFor(
        [&] { return probe::Text(GetDlgItem(panel, kIdLabel4)) == "Check IP a.example.org ..."; }));
}

TEST_F(MainWindowTest, SessionEndRunsTheWholeShutdownOnce) {
    ASSERT_NO_FATAL_FAILURE(StartNormally());
    HWND title = GetDlgItem(form, kIdLabel2);
    HWND closeMark = GetDlgItem(form, kIdImage1 + 6);
    LRESULT answer = 0;
    // WM_QUERYENDSESSION is sent from a second thread because SendMessageA blocks until the
    // program has run its shutdown.
    std::thread session([&] { answer = SendMessageA(form, WM_QUERYENDSESSION, 0, 0); });
    ASSERT_TRUE(probe::WaitFor([&] { return probe::Text(title) == "Das Programm wird beendet"; }));
    // Further closes during the shutdown wait change nothing.
    probe::Click(closeMark, 5, 8);
    PostMessageA(form, WM_CLOSE, 0, 0);
    // The thread writes answer by reference, so answer is read only after join.
    session.join();
    // 1 means the program agrees to end the session. The exit code checked next must be 0.
    EXPECT_EQ(answer, 1);
    DWORD code = 99;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
}

TEST_F(MainWindowTest, SecondCopyShowsTheStandardMessageBoxAndEnds) {
    ASSERT_NO_FATAL_FAILURE(StartNormally());
    Program second;
    ASSERT_TRUE(second.Start(install));
    HWND box = nullptr;
    // "#32770" is the window class of standard dialogs, including message boxes, found here for
    // the second process only.
    ASSERT_TRUE(
        probe::WaitFor([&] { return (box = probe::FindTopLevel("#32770", second.Id())); }, 20000));
    // 0xFFFF is the id of the text control inside the message box.
    EXPECT_EQ(probe::Text(GetDlgItem(box, 0xFFFF)),
              "Das Programm ist bereits aktiv. Es kann nicht erneut gestartet werden !");
    EXPECT_EQ(second.Form(), nullptr) << "the second copy builds no window";
    // Posting IDOK closes the box as its OK button would. The second copy must then exit with code
    // 0 while the first keeps its window.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    DWORD code = 99;
    ASSERT_TRUE(second.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_NE(program.Form(), nullptr);
}

TEST_F(MainWindowTest, FirstStartWritesTheDateAndWelcomes) {
    install.WriteKey();
    // This prog.ini has no [#install] section, which counts as a first start.
    install.WriteIni("[#ipserver]\r\nserver0=http://127.0.0.1:9/\r\n\r\n");
    ASSERT_TRUE(program.Start(install));
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    // rfind(..., 0) finds the text only at position 0, so this checks that the notice starts with
    // this text.
    EXPECT_EQ(probe::Text(dialog).rfind("Sie haben den 'Vorlanek RevEve Updater' zum ersten mal "
                                        "gestartet.\\Schliessen Sie",
                                        0),
              0u);
    // The install date is written at once, before the welcome notice is closed.
    EXPECT_NE(install.Ini().find("[#install]\r\ndate="), std::string::npos);
    CloseDialog(dialog);
    form = program.WaitForForm();
    ASSERT_NE(form, nullptr);
    // The service buttons stay disabled after the welcome on a first start.
    for (int id = kIdButtonInstall; id <= kIdButtonStop; ++id) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, id)));
    }
}

TEST_F(MainWindowTest, FirstStartThatCannotWriteTheDateSaysSo) {
    install.WriteKey();
    const std::string ini = "[#ipserver]\r\nserver0=http://127.0.0.1:9/\r\n\r\n";
    install.WriteIni(ini);
    // A folder where the save puts its new file: the write fails as in a read-only folder.
    ASSERT_TRUE(CreateDirectoryA((install.Dir() + "\\data\\prog.ini.tmp").c_str(), nullptr));
    // The folder named prog.ini.tmp stands where the save wants to create its file, so writing the
    // date fails.
    ASSERT_TRUE(program.Start(install));
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(probe::Text(dialog), kTextInstallDateNotSaved);
    CloseDialog(dialog);
    dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(probe::Text(dialog).rfind("Sie haben den 'Vorlanek RevEve Updater' zum ersten", 0),
              0u);
    CloseDialog(dialog);
    // The failed save leaves prog.ini byte for byte as written above.
    EXPECT_EQ(install.Ini(), ini);
    // Removed so that a later run on the same folder can save again.
    RemoveDirectoryA((install.Dir() + "\\data\\prog.ini.tmp").c_str());
}

TEST_F(MainWindowTest, StartUpFailuresShowTheirNoticeAndEnd) {
    const std::string normal = kNormalIni;
    // "\xFF\xFE" is the UTF-16LE byte order mark, put in front of the UTF-16 text.
    const std::string unicode = std::string("\xFF\xFE", 2) + Utf16(kNormalIni);
    // 4096 zero bytes, a file of the right size with no text in it.
    const std::string zeros(4096, '\0');
    const struct {
        const char* name;
        bool key;
        const std::string* ini;
        std::string notice;
    } rows[] = {
        {"no key file", false, &normal,
         "Die Datei key.crt wurde nicht gefunden oder ist besch\xE4"
         "digt"},
        {"no prog.ini", true, nullptr,
         "Die Datei 'prog.ini' konnte nicht gefunden werden oder ist besch\xE4"
         "digt"},
        // Saved by an editor as "Unicode", or zero-filled after a crash: the file and its backup
        // stay exactly as they are.
        {"prog.ini saved as Unicode", true, &unicode, UnreadableIniNotice(IniTextProblem::kUtf16)},
        {"prog.ini zero-filled", true, &zeros, UnreadableIniNotice(IniTextProblem::kNulByte)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row builds the same folder again. The constructor deletes prog.ini and key.crt, so
        // a row does not inherit the previous row's files.
        Installation fresh(Folder().c_str());
        if (row.key) fresh.WriteKey();
        if (row.ini != nullptr) fresh.WriteIni(*row.ini);
        // A valid backup is present in every row, and it must come out unchanged after the failed
        // start.
        fresh.WriteBackup(kNormalIni);
        Program failing;
        ASSERT_TRUE(failing.Start(fresh));
        HWND dialog = failing.WaitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(probe::Text(dialog), row.notice);
        CloseDialog(dialog);
        DWORD code = 99;
        ASSERT_TRUE(failing.WaitForExit(&code));
        EXPECT_EQ(code, 0u);
        // Rows with a settings file require it unchanged. The row with no file only requires the
        // backup to be unchanged.
        if (row.ini != nullptr) {
            EXPECT_EQ(fresh.Ini(), *row.ini);
        }
        EXPECT_EQ(fresh.Backup(), kNormalIni);
    }
}

TEST_F(MainWindowTest, LogCheckBoxStoresTheSwitch) {
    ASSERT_NO_FATAL_FAILURE(StartNormally());
    HWND box = GetDlgItem(form, kIdCheckBox1);
    // BM_CLICK toggles the box as a user click would. The file is read right after, so the switch
    // has been saved before SendMessageA returned.
    SendMessageA(box, BM_CLICK, 0, 0);
    // The first click writes log=1 under [#logfile], and the second click removes that line again.
    EXPECT_NE(install.Ini().find("[#logfile]\r\nlog=1\r\n"), std::string::npos);
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(install.Ini().find("log=1"), std::string::npos);
}

TEST_F(MainWindowTest, FamilySwitchUncoversAndFillsTheAdapterTree) {
    ASSERT_NO_FATAL_FAILURE(StartNormally());
    HWND combo = GetDlgItem(form, kIdComboBox1);
    HWND panel = GetDlgItem(form, kIdPanel1);
    HWND tree = GetDlgItem(form, kIdTreeView1);
    auto choose = [&](int item) {
        // CB_SETCURSEL changes the selection without notifying the parent, so the notice is posted
        // separately below.
        SendMessageA(combo, CB_SETCURSEL, item, 0);
        // As the box tells its parent when the user picks an item (posted: a notice may follow).
        PostMessageA(form, WM_COMMAND, MAKEWPARAM(kIdComboBox1, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
    };
    // Item 1 hides Panel1 and uncovers the adapter tree that lies in the same rectangle.
    choose(1);
    ASSERT_TRUE(probe::WaitFor([&] { return !IsWindowVisible(panel); }));
    // Wine lists the machine's adapters; without a public IPv6 address a notice says so.
    probe::WaitFor([&] { return program.Dialog() != nullptr; }, 3000);
    if (HWND dialog = program.Dialog()) {
        EXPECT_EQ(probe::Text(dialog),
                  "Es konnte keine im DNS verankerte \xF6"
                  "ffendliche IPV6 Adresse gefunden werden");
        CloseDialog(dialog);
    }
    // The tree must hold at least one adapter entry whether or not the notice appeared.
    EXPECT_GT(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(IsWindowVisible(tree));
    choose(0);
    ASSERT_TRUE(probe::WaitFor([&] { return IsWindowVisible(panel) != 0; }));
    // Going back to item 0 shows the panel again and leaves the adapter id text empty.
    EXPECT_EQ(probe::Text(GetDlgItem(form, kIdStaticText4)), "");
}

}  // namespace
