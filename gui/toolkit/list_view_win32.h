// The list view: items with an image and text columns, read and changed by index.
#pragma once

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <string>

#include "gui/toolkit/control_win32.h"

namespace tk {

class ListView : public Control {
  public:
    // Small images from list (shared: the list view does not destroy it); flat scroll bars.
    void SetImageList(HIMAGELIST list);
    void SetFlatScrollBars();
    // Columns 0 ... count - 1, each width pixels wide (kept even where the style shows one).
    void AddColumns(int count, int width);
    // Redrawing off while many items change; on again repaints the whole list.
    void SetRedraw(bool on);

    int Count() const;
    std::string Cell(int item, int column) const;
    void SetCell(int item, int column, const char* text);
    int ImageOf(int item) const;  // -1 when unknown
    void SetImageOf(int item, int image);
    // Adds an item at the end; returns its index, or -1.
    int Append(const char* caption, int image);
    void Erase(int item);
    void EraseAll();
    int Selected() const;  // -1 when none
    void Deselect();
};

}  // namespace tk
