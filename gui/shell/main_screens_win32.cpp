// The main window's side of the editor, service, adapter and status seams: each moves texts
// and states between the portable logic and the controls.
#include "gui/shell/main_screens_win32.h"

#include "gui/shell/dialog_form_win32.h"

namespace {

// A negative length from tk::GetText is taken as empty text.
std::string WindowText(HWND hwnd) {
    char text[512];
    const int n = tk::GetText(hwnd, text, sizeof(text));
    return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
}

std::string ItemText(HWND list, int index, int column) {
    // A zeroed buffer makes a failed query give an empty string.
    char text[512] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(list, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
    return text;
}

void SetItemText(HWND list, int index, int column, const char* text) {
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
}

void SetRedraw(HWND hwnd, bool on) {
    // While redraw is off, bulk changes are not painted. Turning it back on invalidates the whole
    // control, so everything is repainted once.
    SendMessageA(hwnd, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (on) InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

void TForm1::SetMessageLineIdle() {
    // The idle state undoes the error look that StatusSide::SetMessageLine gives: red text and the
    // hand cursor.
    label6_.SetText("...");
    label6_.SetColour(RGB(0, 0, 0));
    tk::SetWindowCursor(label6_.hwnd(), 0);
}

// --- the account editor -----------------------------------------------------------------------

HWND TForm1::EditorSide::Control(EditorControl control) const {
    switch (control) {
        case EditorControl::kEdit1:
            return form_.edit1_;
        case EditorControl::kEdit2:
            return form_.edit2_;
        case EditorControl::kEdit3:
            return form_.edit3_;
        case EditorControl::kComboBox1:
            return form_.comboBox1_;
        case EditorControl::kStaticText4:
            return form_.staticText_[4];
    }
    // A value outside the listed controls gives a null window.
    return nullptr;
}

std::string TForm1::EditorSide::Text(EditorControl control) { return WindowText(Control(control)); }

void TForm1::EditorSide::SetText(EditorControl control, const std::string& text) {
    HWND hwnd = Control(control);
    if (control == EditorControl::kComboBox1) {
        // Selecting the item sends no change notification, so the tree is not refilled.
        SendMessageA(hwnd, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(text.c_str()));
        return;
    }
    SetWindowTextA(hwnd, text.c_str());
}

void TForm1::EditorSide::EnableButton(EditorButton button, bool enabled) {
    // Any button other than kSave maps to the delete button.
    form_.buttons_[button == EditorButton::kSave ? kSaveButton : kDeleteButton].SetEnabled(enabled);
}

void TForm1::EditorSide::ShowPanel1() {
    // The panel is shown only when it is hidden.
    if (!IsWindowVisible(form_.panel1_.hwnd())) ShowWindow(form_.panel1_.hwnd(), SW_SHOW);
}

void TForm1::EditorSide::SetListRedraw(bool on) { SetRedraw(form_.listView1_, on); }

int TForm1::EditorSide::ItemCount() {
    return static_cast<int>(SendMessageA(form_.listView1_, LVM_GETITEMCOUNT, 0, 0));
}

AccountItem TForm1::EditorSide::Item(int index) {
    AccountItem item;
    HWND list = form_.listView1_;
    // Columns 0, 1 and 2 are the caption, the status and the stored key, in the order of
    // AccountColumn.
    item.caption = ItemText(list, index, 0);
    item.status = ItemText(list, index, 1);
    item.key = ItemText(list, index, 2);
    LVITEMA lv = {};
    lv.mask = LVIF_IMAGE;
    lv.iItem = index;
    // The image index is taken only when the query succeeds; otherwise the item keeps its default.
    if (SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv))) {
        item.imageIndex = lv.iImage;
    }
    return item;
}

void TForm1::EditorSide::AddItem(const AccountItem& item) {
    HWND list = form_.listView1_;
    LVITEMA lv = {};
    lv.mask = LVIF_TEXT | LVIF_IMAGE;
    // Inserting at the current count appends the item at the end.
    lv.iItem = ItemCount();
    lv.pszText = const_cast<char*>(item.caption.c_str());
    lv.iImage = item.imageIndex;
    const int index =
        static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)));
    // A failed insert gives -1, and then no subitem texts are set.
    if (index < 0) return;
    SetItemText(list, index, 1, item.status.c_str());
    SetItemText(list, index, 2, item.key.c_str());
}

void TForm1::EditorSide::SetItemImage(int index, int imageIndex) {
    LVITEMA lv = {};
    lv.mask = LVIF_IMAGE;
    lv.iItem = index;
    lv.iImage = imageIndex;
    SendMessageA(form_.listView1_, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
}

void TForm1::EditorSide::SetItemStatus(int index, const std::string& status) {
    SetItemText(form_.listView1_, index, 1, status.c_str());
}

void TForm1::EditorSide::DeleteItem(int index) {
    SendMessageA(form_.listView1_, LVM_DELETEITEM, index, 0);
}

void TForm1::EditorSide::DeleteAllItems() {
    SendMessageA(form_.listView1_, LVM_DELETEALLITEMS, 0, 0);
}

int TForm1::EditorSide::SelectedItem() {
    return static_cast<int>(
        SendMessageA(form_.listView1_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TForm1::EditorSide::ClearSelection() {
    LVITEMA lv = {};
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lv.state = 0;
    // An index of -1 applies the state to every item, so selection and focus are cleared on all of
    // them.
    SendMessageA(form_.listView1_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&lv));
}

void TForm1::EditorSide::Notice(const char* text, const char* caption) {
    MessageDialog(form_.hwnd_, ::Notice, caption, "%s", text);
}

bool TForm1::EditorSide::Question(const char* text) {
    // Only a dialog result of 1 counts as yes; any other result gives false.
    return MessageDialog(form_.hwnd_, ::Question, nullptr, "%s", text) == 1;
}

// --- service management -----------------------------------------------------------------------

void TForm1::ServiceSide::SetBusyCursor(bool busy) {
    // Cursor entry 0 ends the busy look.
    tk::SetScreenCursor(busy ? tk::kBusyCursor : 0);
}

void TForm1::ServiceSide::SetServiceButtons(bool install, bool uninstall, bool start, bool stop) {
    form_.buttons_[kInstallButton].SetEnabled(install);
    form_.buttons_[kUninstallButton].SetEnabled(uninstall);
    form_.buttons_[kStartButton].SetEnabled(start);
    form_.buttons_[kStopButton].SetEnabled(stop);
}

void TForm1::ServiceSide::Notice(const char* text, const char* caption) {
    MessageDialog(form_.hwnd_, ::Notice, caption, "%s", text);
}

bool TForm1::ServiceSide::Question(const char* text) {
    return MessageDialog(form_.hwnd_, ::Question, nullptr, "%s", text) == 1;
}

// editor_ is dereferenced without a check, so this relies on MakeListGuard having created it.
void TForm1::ServiceSide::RefreshAccountList() { form_.editor_->RefreshAccountList(); }

void TForm1::ServiceSide::ResetMessageLine() { form_.SetMessageLineIdle(); }

// --- the adapter tree -------------------------------------------------------------------------

void TForm1::AdapterSide::SetBusyCursor(bool busy) {
    tk::SetScreenCursor(busy ? tk::kBusyCursor : 0);
}

void TForm1::AdapterSide::ClearAdapterTree() {
    HWND tree = form_.treeView1_;
    // Every node's attached value is freed before the nodes go.
    std::function<void(HTREEITEM)> free = [&](HTREEITEM item) {
        for (; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
            TVITEMA tv = {};
            tv.mask = TVIF_PARAM;
            tv.hItem = item;
            if (TreeView_GetItem(tree, &tv) && tv.lParam != 0) {
                delete reinterpret_cast<int32_t*>(tv.lParam);
                tv.lParam = 0;
                TreeView_SetItem(tree, &tv);
            }
            free(TreeView_GetChild(tree, item));
        }
    };
    free(TreeView_GetRoot(tree));
    // The nodes are deleted only after every value has been freed, because their lParam is the
    // only pointer to each value.
    TreeView_DeleteAllItems(tree);
}

void TForm1::AdapterSide::SetTreeRedraw(bool on) { SetRedraw(form_.treeView1_, on); }

AdapterScreen::Node TForm1::AdapterSide::AddNode(Node parent, const char* text) {
    TVINSERTSTRUCTA insert = {};
    // A parent of 0 means the top level of the tree.
    insert.hParent = parent == 0 ? TVI_ROOT : reinterpret_cast<HTREEITEM>(parent);
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text);
    // A zero lParam marks a node with no value, which ClearAdapterTree skips.
    insert.item.lParam = 0;
    return static_cast<Node>(
        SendMessageA(form_.treeView1_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void TForm1::AdapterSide::SetNodeValue(Node node, int32_t value) {
    HWND tree = form_.treeView1_;
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = reinterpret_cast<HTREEITEM>(node);
    if (!TreeView_GetItem(tree, &tv)) return;
    // Any earlier value is freed before the new one is attached; a fresh node holds 0, and
    // deleting null does nothing.
    delete reinterpret_cast<int32_t*>(tv.lParam);
    tv.lParam = reinterpret_cast<LPARAM>(new int32_t(value));
    TreeView_SetItem(tree, &tv);
}

void TForm1::AdapterSide::SelectNode(Node node) {
    TreeView_SelectItem(form_.treeView1_, reinterpret_cast<HTREEITEM>(node));
}

void TForm1::AdapterSide::SetStaticText4(const char* text) {
    SetWindowTextA(form_.staticText_[4], text);
}

void TForm1::AdapterSide::ShowPanel1(bool show) {
    ShowWindow(form_.panel1_.hwnd(), show ? SW_SHOW : SW_HIDE);
}

void TForm1::AdapterSide::Notice(const char* text, const char* caption) {
    MessageDialog(form_.hwnd_, ::Notice, caption, "%s", text);
}

// --- the status display (on the window thread) ------------------------------------------------

void TForm1::StatusSide::SetStatusLine(const char* text) { form_.label4_.SetText(text); }

void TForm1::StatusSide::SetMessageLine(const char* text, bool error) {
    form_.label6_.SetText(text);
    // An error line is red and shows the hand cursor; any other line is black with the normal
    // cursor.
    form_.label6_.SetColour(error ? RGB(255, 0, 0) : RGB(0, 0, 0));
    tk::SetWindowCursor(form_.label6_.hwnd(), error ? tk::kHandCursor : 0);
}

size_t TForm1::StatusSide::ItemCount() {
    // The count comes from the editor side, so both seams read the same list view.
    return static_cast<size_t>(form_.editorSide_->ItemCount());
}

std::string TForm1::StatusSide::ItemKey(size_t index) {
    // Column 2 holds the stored section name, which identifies the account.
    return ItemText(form_.listView1_, static_cast<int>(index), 2);
}

void TForm1::StatusSide::SetItemStatus(size_t index, int imageIndex, const char* text) {
    // The image is set first, then the status text, on the same row.
    form_.editorSide_->SetItemImage(static_cast<int>(index), imageIndex);
    form_.editorSide_->SetItemStatus(static_cast<int>(index), text);
}
