// The main window's implementations of the seams of the account editor, the service
// management, the adapter tree and the status display.
#pragma once

#include "gui/shell/main_form_win32.h"

// Four adapters connect the main form to the screen interfaces of the account editor, the service
// management, the adapter tree and the status display. Each adapter holds only a reference to the
// TForm1 it was built with, so the form must outlive it. A fifth class, WindowWaiter, gives
// waiting code a millisecond clock and a sleep from the Windows API. It also pumps window
// messages, but only when called on the thread it was given.
class TForm1::EditorSide : public EditorScreen {
  public:
    explicit EditorSide(TForm1& form) : form_(form) {}
    std::string Text(EditorControl control) override;
    void SetText(EditorControl control, const std::string& text) override;
    void EnableButton(EditorButton button, bool enabled) override;
    void ShowPanel1() override;
    void SetListRedraw(bool on) override;
    int ItemCount() override;
    AccountItem Item(int index) override;
    void AddItem(const AccountItem& item) override;
    void SetItemImage(int index, int imageIndex) override;
    void SetItemStatus(int index, const std::string& status) override;
    void DeleteItem(int index) override;
    void DeleteAllItems() override;
    int SelectedItem() override;
    void ClearSelection() override;
    void Notice(const char* caption, const char* text) override;
    bool Question(const char* caption, const char* text) override;

  private:
    // Looks up the window of an EditorControl on the form.
    HWND Control(EditorControl control) const;
    TForm1& form_;
};

class TForm1::ServiceSide : public ServiceScreen {
  public:
    explicit ServiceSide(TForm1& form) : form_(form) {}
    void SetBusyCursor(bool busy) override;
    void SetServiceButtons(bool install, bool uninstall, bool start, bool stop) override;
    void Notice(const char* text, const char* caption) override;
    bool Question(const char* text) override;
    void RefreshAccountList() override;
    void ResetMessageLine() override;

  private:
    TForm1& form_;
};

class TForm1::AdapterSide : public AdapterScreen {
  public:
    explicit AdapterSide(TForm1& form) : form_(form) {}
    void SetBusyCursor(bool busy) override;
    void ClearAdapterTree() override;
    void SetTreeRedraw(bool on) override;
    Node AddNode(Node parent, const char* text) override;
    void SetNodeValue(Node node, int32_t value) override;
    void SelectNode(Node node) override;
    void SetStaticText4(const char* text) override;
    void ShowPanel1(bool show) override;
    void Notice(const char* text, const char* caption) override;

  private:
    TForm1& form_;
};

class TForm1::StatusSide : public StatusScreen {
  public:
    explicit StatusSide(TForm1& form) : form_(form) {}
    void SetStatusLine(const char* text) override;
    void SetMessageLine(const char* text, bool error) override;
    size_t ItemCount() override;
    std::string ItemKey(size_t index) override;
    void SetItemStatus(size_t index, int imageIndex, const char* text) override;

  private:
    TForm1& form_;
};

class TForm1::WindowWaiter : public Waiter {
  public:
    // windowThread is a thread id of the kind GetCurrentThreadId returns, and HandleMessages
    // compares against it.
    explicit WindowWaiter(DWORD windowThread) : windowThread_(windowThread) {}
    // These are milliseconds since system start and wrap to zero after about 49.7 days, so elapsed
    // times must be taken as unsigned 32-bit differences.
    uint32_t TickCount() override { return GetTickCount(); }
    void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
    void HandleMessages() override {
        // Messages are pumped only on the thread given at construction. On any other thread
        // HandleMessages does nothing, so a wait there only sleeps and reads ticks.
        if (GetCurrentThreadId() == windowThread_) tk::ProcessMessages();
    }

  private:
    DWORD windowThread_;
};
