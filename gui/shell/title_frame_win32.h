// The main window's own frame: the title bar painted from its three pieces, the title text
// (Label2), the five marks (Image7 ... Image11), the edges and corners (Image1 ... Image5), the
// rounded outline and the drag by the title bar.
#pragma once

#include <windows.h>

#include <functional>

#include "gui/toolkit/gdi_win32.h"
#include "gui/toolkit/hints_win32.h"
#include "gui/toolkit/widgets_win32.h"

class TitleFrame {
  public:
    // Loads the three pieces of the title bar; a missing picture leaves its piece unpainted.
    void LoadPictures();
    // Label2 and the images, as children of the window.
    bool Create(HWND form, tk::Hints& hints, HFONT titleFont);
    // The window's outline: a rectangle with 12 by 12 rounded corners.
    void SetOutline(HWND form);

    // The title bar; plain button face once the pictures are released.
    void Paint(HDC hdc);
    // A mouse move over the window (window coordinates): with the left button held in the
    // title bar, the system moves the window as it does by a caption.
    void OnMouseMove(HWND form, WPARAM keys, int x, int y);

    // Shutdown: the title says so, then the pictures go.
    void ShowClosing();
    void EndDecor();
    void ReleasePictures();

    // The marks.
    std::function<void()> onClose, onMinimise, onHelp, onLog, onInfo;

  private:
    bool decorReady_ = false;
    tk::Gdi<HBITMAP> pieces_[3];  // left, middle, right
    tk::Label label2_;
    tk::Image images_[12];  // Image1 ... Image11 by number; Image6 belongs to the status panel
};
