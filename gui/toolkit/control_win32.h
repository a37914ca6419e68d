// Controls of the platform's classes, each made from one argument record, and the one function
// that hands a parent's notifications back to the control they concern: WM_COMMAND, WM_NOTIFY,
// WM_DRAWITEM and WM_CTLCOLOR*. So a control object reacts to its own changes and clicks and
// paints itself, and no parent routes them by identifier.
#pragma once

#include <windows.h>

#include <functional>

namespace tk {

struct ControlSpec {
    HWND parent = nullptr;
    const char* className = "STATIC";
    DWORD style = 0;  // WS_CHILD | WS_VISIBLE are added
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int id = 0;
    HFONT font = nullptr;
    const char* text = "";
};
HWND CreateControl(const ControlSpec& spec);

// Window text into a fixed buffer: at most capacity - 1 bytes; returns the length.
int GetText(HWND hwnd, char* out, int capacity);

// What a control does with the notifications its parent receives about it.
class Reflected {
  public:
    virtual ~Reflected() = default;
    // The message as the parent received it; true when handled, with *result its answer.
    virtual bool OnReflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
};

// Makes owner the receiver of control's notifications (null: none).
void SetReflected(HWND control, Reflected* owner);

// Called first by a parent for every message: hands WM_COMMAND, WM_NOTIFY, WM_DRAWITEM and
// WM_CTLCOLOR* to the object of the control they concern. True when that object handled it.
bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// A control of the platform's classes that handles its own notifications.
class Control : public Reflected {
  public:
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control() override;

    bool Create(const ControlSpec& spec);
    HWND hwnd() const { return hwnd_; }

    // WM_COMMAND's notification code (EN_CHANGE, BN_CLICKED, CBN_SELCHANGE, ...).
    std::function<void(int code)> onCommand;
    // WM_NOTIFY: true when handled, with *result the answer.
    std::function<bool(NMHDR* header, LRESULT* result)> onNotify;

    // Answers WM_CTLCOLOR* with this text colour on the system colour background.
    void SetColours(COLORREF text, int backgroundSysColour);

    bool OnReflected(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  protected:
    HWND hwnd_ = nullptr;

  private:
    bool coloured_ = false;
    COLORREF text_ = 0;
    int background_ = COLOR_BTNFACE;
};

}  // namespace tk
