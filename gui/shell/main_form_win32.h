// TForm1: the configuration program's main window. A borderless, self-decorated window of
// 491 by 362 pixels with the account editor, the account list, the adapter tree, the status
// panel, six owner-drawn buttons and a notification-area icon.
#pragma once

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "common/runtime/product.h"
#include "gui/data/account_editor.h"
#include "gui/data/adapter_tree.h"
#include "gui/data/ini_store.h"
#include "gui/data/list_guard.h"
#include "gui/data/service_manager.h"
#include "gui/data/status_display.h"
#include "gui/data/waiter.h"
#include "gui/shell/my_button_win32.h"
#include "gui/toolkit/widgets_win32.h"
#include "gui/toolkit/window_win32.h"

constexpr UINT WM_TRAYNOTIFY = WM_USER + 101;  // 1125; second parameter: the mouse message
constexpr UINT kTrayIconId = 1225;
constexpr char kFormClass[] = "TForm1";

// Control identifiers (the window's children can be found by them).
enum ControlId : int {
    kIdEdit1 = 101,
    kIdEdit2,
    kIdEdit3,
    kIdComboBox1,
    kIdCheckBox1,
    kIdStaticText1,
    kIdStaticText2,
    kIdStaticText3,
    kIdStaticText4,
    kIdStaticText5,
    kIdListView1,
    kIdTreeView1,
    kIdPanel1,
    kIdLabel2,
    kIdLabel4,
    kIdLabel6,
    kIdImage1 = 201,  // Image1 ... Image11 are 201 ... 211
    kIdButtonInstall = 301,
    kIdButtonUninstall,
    kIdButtonStart,
    kIdButtonStop,
    kIdButtonSave,
    kIdButtonDelete,
};

enum ButtonIndex : int {
    kInstallButton,
    kUninstallButton,
    kStartButton,
    kStopButton,
    kSaveButton,
    kDeleteButton,
    kButtonCount
};

class TForm1 : public tk::Window {
  public:
    TForm1();
    ~TForm1() override;

    // Construction: builds the window and the objects it draws with. False when start-up must
    // end (the notice has been shown and the application told to terminate).
    bool Construct();
    void Show();

    void OnFormActivate();
    void CheckEditorFields();

    bool ShuttingDown() const { return shuttingDown_; }

  protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    class EditorSide;
    class ServiceSide;
    class AdapterSide;
    class StatusSide;
    class WindowWaiter;
    friend class EditorSide;
    friend class ServiceSide;
    friend class AdapterSide;
    friend class StatusSide;

    void SetMessageLineIdle();
    bool CreateControls();
    void Error(const char* text);
    bool FindInstallDir();
    void PlaceButtons();
    void OnFormPaint(HDC hdc);
    void PaintTitleBar(HDC hdc);
    void OnFormClose();
    void RequestClose();
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(NMHDR* header);
    LRESULT OnTreeViewDrawItem(NMTVCUSTOMDRAW* draw);
    LRESULT OnColour(HDC hdc, HWND control);

    // Tray icon and window behaviour.
    void AddTrayIcon(const char* iconName);
    void RemoveTrayIcon();
    void OnImage7Click();
    void OnImage8Click();
    void OnTrayNotify(LPARAM mouseMessage);
    void OnFormMouseMove(WPARAM keys, int x, int y);

    // Info area and links.
    void Image9Click();
    void OnImage10Click();
    void OnImage11Click();
    void OnLabel6Click();
    void OnLogoClick();
    void OnCheckBox1Click();

    // Operations that a close waits for.
    void RunBusy(void (TForm1::*operation)());
    void OnSaveClick();
    void OnDeleteClick();
    void OnServiceClick(int command);
    void OnListViewLeft();
    void OnListViewRight();

    bool constructed_ = false;
    bool firstStart_ = true;
    bool activated_ = false;
    bool decorReady_ = false;
    std::atomic<bool> shuttingDown_{false};
    bool closed_ = false;
    int busy_ = 0;
    bool closePending_ = false;
    bool trayIconAdded_ = false;
    bool trayIconWanted_ = false;  // added at activation; added again after an Explorer restart
    bool winsockStarted_ = false;
    UINT taskbarCreated_ = 0;
    HANDLE pipeThread_ = INVALID_HANDLE_VALUE;
    DWORD windowThread_ = 0;
    char installDir_[256] = {};
    RECT titleStretch_ = {};
    RECT drag_ = {};

    tk::Gdi<HBITMAP> frame_[3];  // left, middle, right
    tk::Gdi<HFONT> formFont_, courier11_, courier12_, arial11_, treeFont_;
    HIMAGELIST imageList1_ = nullptr;
    tk::Hints hints_;

    tk::Label label2_, label4_, label6_;
    tk::Image images_[12];  // Image1 ... Image11 by number
    tk::Panel panel1_;
    HWND staticText_[6] = {};  // StaticText1 ... StaticText5 by number
    HWND edit1_ = nullptr, edit2_ = nullptr, edit3_ = nullptr;
    HWND comboBox1_ = nullptr, checkBox1_ = nullptr;
    HWND listView1_ = nullptr, treeView1_ = nullptr;
    TMyButton buttons_[kButtonCount];

    IniStore store_;
    std::unique_ptr<ListGuardEvent> statusEvent_;
    std::unique_ptr<WindowWaiter> waiter_;
    std::unique_ptr<EditorSide> editorSide_;
    std::unique_ptr<ServiceSide> serviceSide_;
    std::unique_ptr<AdapterSide> adapterSide_;
    std::unique_ptr<StatusSide> statusSide_;
    std::unique_ptr<StatusHandOver> statusDisplay_;
    std::unique_ptr<PlainListGuard> guardSide_;
    std::unique_ptr<ServiceControlManager> scm_;
    std::unique_ptr<AdapterSource> adapters_;
    std::unique_ptr<AccountEditor> editor_;
    std::unique_ptr<ServiceManager> services_;
    PipeServerContext pipeContext_;
};

// The program's own resources: a cursor, a bitmap or an icon; null when missing.
HINSTANCE ProgramInstance();
