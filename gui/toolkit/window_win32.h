// The base of our own window classes: the window procedure hands every message to the object
// kept in the window's user data.
#pragma once

#include <windows.h>

namespace tk {

// Every message reaches OnMessage, whose default is the system's default handling.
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

}  // namespace tk
