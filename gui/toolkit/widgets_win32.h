// The toolkit's own small widgets: labels that paint on their parent's background, images
// (plain, stretched or icons) that can be clicked, and the panel.
#pragma once

#include <windows.h>

#include <functional>

#include "gui/toolkit/gdi_win32.h"
#include "gui/toolkit/window_win32.h"

namespace tk {

// Paints the part of the parent's background that lies under a child: hdc is the child's,
// already moved so that the parent's coordinates apply.
using BackgroundPainter = std::function<void(HDC hdc)>;

class Label : public Window {
  public:
    bool Create(HWND parent, int x, int y, int width, int height, const char* text, HFONT font,
                COLORREF colour);
    void SetColour(COLORREF colour);
    // A transparent label shows what its parent paints under it.
    void SetBackground(BackgroundPainter painter) { background_ = std::move(painter); }
    // Mouse input passes through to the parent.
    void SetMouseTransparent(bool on) { mouseTransparent_ = on; }
    void SetText(const char* text);

    std::function<void()> onClick;

  protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    HFONT font_ = nullptr;
    COLORREF colour_ = RGB(0, 0, 0);
    BackgroundPainter background_;
    bool mouseTransparent_ = false;
};

class Image : public Window {
  public:
    bool Create(HWND parent, int x, int y, int width, int height);
    // The image owns what it is given; null shows the background only.
    void SetBitmap(HBITMAP bitmap, bool stretch);
    void SetIcon(HICON icon);

    std::function<void()> onClick;

  protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    Gdi<HBITMAP> bitmap_;
    HICON icon_ = nullptr;
    bool stretch_ = false;
    bool pressed_ = false;
};

// A plain container with a single border.
class Panel : public Window {
  public:
    bool Create(HWND parent, int x, int y, int width, int height);
};

}  // namespace tk
