/*
 * Drives a list-view control by sending it messages through the hwnd_ inherited from Control;
 * items and cells are addressed by zero-based index, and column 0 holds the item's caption. Append
 * inserts at Count(), so items stay in the order they were added. Calling SetRedraw(false) before
 * a batch of Append or SetCell calls and SetRedraw(true) after repaints once instead of per
 * change.
 */
#include "gui/toolkit/list_view_win32.h"

#include <commctrl.h>

namespace tk {

namespace {
constexpr int kTextCapacity = 512;
}  // namespace

void ListView::SetImageList(HIMAGELIST list) {
    if (list != nullptr) {
        SendMessageA(hwnd_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list));
    }
}

void ListView::SetFlatScrollBars() {
    // Mask and value are both LVS_EX_FLATSB, so only that extended style is switched on and the
    // others are left alone.
    SendMessageA(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FLATSB, LVS_EX_FLATSB);
}

void ListView::AddColumns(int count, int width) {
    for (int column = 0; column < count; ++column) {
        LVCOLUMNA c = {};
        c.mask = LVCF_WIDTH | LVCF_SUBITEM;
        c.cx = width;
        c.iSubItem = column;
        // Without LVCF_TEXT in the mask the columns get no header caption.
        SendMessageA(hwnd_, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&c));
    }
}

void ListView::SetRedraw(bool on) {
    SendMessageA(hwnd_, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (on) InvalidateRect(hwnd_, nullptr, TRUE);
}

int ListView::Count() const {
    return static_cast<int>(SendMessageA(hwnd_, LVM_GETITEMCOUNT, 0, 0));
}

std::string ListView::Cell(int item, int column) const {
    char text[kTextCapacity] = {};
    LVITEMA lv = {};
    lv.iSubItem = column;
    lv.pszText = text;
    // Longer text comes back truncated to fit the 512-byte buffer.
    lv.cchTextMax = sizeof(text);
    SendMessageA(hwnd_, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
    return text;
}

void ListView::SetCell(int item, int column, const char* text) {
    LVITEMA lv = {};
    lv.iSubItem = column;
    lv.pszText = const_cast<char*>(text);
    SendMessageA(hwnd_, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
}

int ListView::ImageOf(int item) const {
    LVITEMA lv = {};
    lv.mask = LVIF_IMAGE;
    lv.iItem = item;
    if (!SendMessageA(hwnd_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv))) return -1;
    return lv.iImage;
}

void ListView::SetImageOf(int item, int image) {
    LVITEMA lv = {};
    lv.mask = LVIF_IMAGE;
    lv.iItem = item;
    lv.iImage = image;
    SendMessageA(hwnd_, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
}

int ListView::Append(const char* caption, int image) {
    LVITEMA lv = {};
    lv.mask = LVIF_TEXT | LVIF_IMAGE;
    lv.iItem = Count();
    lv.pszText = const_cast<char*>(caption);
    lv.iImage = image;
    return static_cast<int>(SendMessageA(hwnd_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)));
}

void ListView::Erase(int item) { SendMessageA(hwnd_, LVM_DELETEITEM, item, 0); }

void ListView::EraseAll() { SendMessageA(hwnd_, LVM_DELETEALLITEMS, 0, 0); }

int ListView::Selected() const {
    // Starting from -1 searches from the first item, so this is the lowest-index selected item.
    return static_cast<int>(
        SendMessageA(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ListView::Deselect() {
    LVITEMA lv = {};
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lv.state = 0;
    // Index -1 applies the state to every item, clearing both selection and focus.
    SendMessageA(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lv));
}

}  // namespace tk
