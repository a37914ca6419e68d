// TMyButton: the command buttons that draw themselves (blue gradient, grey frame that lightens
// while pressed, centred caption; grey caption on the plain face when disabled).
#pragma once

#include <functional>
#include <string>

#include "gui/toolkit/gdi_win32.h"
#include "gui/toolkit/hints_win32.h"
#include "gui/toolkit/window_win32.h"

class TMyButton : public tk::Window {
  public:
    static constexpr const char* kClassName = "TMyButton";
    static constexpr int kCornerSize = 5;

    // Created hidden, as a child of the main window (its owner).
    bool Create(HWND owner);
    void Place(int x, int y, int width, int height);
    // Places the button as the main window lays it out: its identifier, rectangle, hand cursor,
    // caption and hint; disabled, then shown.
    void PlaceAs(int id, const RECT& rect, const char* caption, tk::Hints& hints);
    void SetCaption(const char* caption);
    const std::string& Caption() const { return caption_; }
    // Enables or disables and repaints at once.
    void SetEnabled(bool enabled);
    bool Enabled() const { return hwnd_ != nullptr && IsWindowEnabled(hwnd_); }

    std::function<void()> onClick;

  protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void OnButtonShow();
    void OnButtonPaint(HDC hdc);
    void OnButtonMouseDown(bool left);
    void OnButtonMouseUp(bool left, LPARAM position);
    void OnButtonClose();
    void Repaint();

    std::string caption_;
    bool pressed_ = false;
    bool leftDown_ = false;  // the left button went down on the button
    tk::Gdi<HBRUSH> normalFrame_;
    tk::Gdi<HBRUSH> pressedFrame_;
    tk::Gdi<HFONT> captionFont_;
    tk::Gdi<HRGN> frameRegion_;
    RECT textRect_ = {};
};
