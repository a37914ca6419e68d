// The small Win32 layer the configuration program is built on: a window base class whose
// window procedure hands every message to the object, controls made from one argument record,
// GDI holders, hints, the cursor table and the application's message loop.
#pragma once

#include <windows.h>

#include <functional>

namespace tk {

// Base of our own window classes. The object is kept in the window's user data; every message
// reaches OnMessage, whose default is the system's default handling.
class Window {
  public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND hwnd() const { return hwnd_; }

    // Registers a class of ours once (later calls do nothing). background may be null.
    static bool RegisterWindowClass(const char* name, HBRUSH background, UINT classStyle = 0);
    // Creates the window of a registered class. parentOrOwner is the parent of a child window
    // (WS_CHILD in style) and the owner of any other.
    bool Create(const char* className, const char* text, DWORD style, DWORD exStyle, int x, int y,
                int width, int height, HWND parentOrOwner, int id = 0);
    void Destroy();

  protected:
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The window is being destroyed for good (WM_NCDESTROY); hwnd() is still valid.
    virtual void OnFinalMessage() {}

    HWND hwnd_ = nullptr;

  private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// One control of the platform's classes (or ours), made from one record.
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

// Owns one GDI object (font, brush, pen, bitmap, region) and deletes it at the end.
template <class T>
class Gdi {
  public:
    Gdi() = default;
    explicit Gdi(T object) : object_(object) {}
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;
    ~Gdi() { Reset(); }
    void Reset(T object = nullptr) {
        if (object_ != nullptr) DeleteObject(object_);
        object_ = object;
    }
    T get() const { return object_; }
    // Hands the object over (for example to SetWindowRgn, which then owns it).
    T Release() {
        T object = object_;
        object_ = nullptr;
        return object;
    }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T object_ = nullptr;
};

// A font by face name and character height in pixels (negative, as the platform takes it).
HFONT MakeFont(const char* face, int height, bool bold = false);

// Window text as a std::string-free fixed buffer helper: copies at most capacity - 1 bytes.
int GetText(HWND hwnd, char* out, int capacity);

// The hints: one tool-tip window; each tool is a whole window or a rectangle of one.
class Hints {
  public:
    ~Hints();
    bool Create(HWND owner);
    void AddWindow(HWND tool, const char* text);
    void AddRect(HWND window, UINT id, const RECT& rect, const char* text);
    void Activate(bool on);
    HWND hwnd() const { return tip_; }

  private:
    HWND tip_ = nullptr;
};

// The screen cursor table: 1 = BusyCursor, 2 = HandCursor.
constexpr int kBusyCursor = 1;
constexpr int kHandCursor = 2;
void SetCursorEntry(int number, HCURSOR cursor);
HCURSOR CursorEntry(int number);
// The cursor a window shows (0 = its class cursor).
void SetWindowCursor(HWND hwnd, int number);
// The cursor the whole screen shows while a long operation runs (0 = none).
void SetScreenCursor(int number);
// For WM_SETCURSOR: sets the screen cursor or the window's own one; true when it did.
bool ApplyCursor(HWND target);

// The application object.
int RunMessageLoop();
void Terminate();
bool Terminated();
void ProcessMessages();
// Shows a modal window: its owner takes no input until the window is gone. Returns early
// when the application is told to terminate (the quit message is kept for the main loop).
void RunModal(HWND window, HWND owner);

}  // namespace tk
