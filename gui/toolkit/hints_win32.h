// The hints: one tool-tip window; each tool is a whole window or a rectangle of one.
#pragma once

#include <windows.h>

namespace tk {

class Hints {
  public:
    Hints() = default;
    Hints(const Hints&) = delete;
    Hints& operator=(const Hints&) = delete;
    ~Hints();
    bool Create(HWND owner);
    void AddWindow(HWND tool, const char* text);
    void AddRect(HWND window, UINT id, const RECT& rect, const char* text);
    void Activate(bool on);
    HWND hwnd() const { return tip_; }

  private:
    HWND tip_ = nullptr;
};

}  // namespace tk
