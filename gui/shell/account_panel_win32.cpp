/*
 * Builds the account panel's child controls on the form and adapts them to two screen interfaces:
 * EditorView gives the account editor the fields and the list's three columns, and AdapterView
 * lets the adapter listing fill the tree and StaticText4. Create makes the controls, fills the
 * combo box and loads the image list, then Wire hooks each control's notifications to the editor,
 * the adapter source or onLogSwitch. Until Attach supplies editor and adapters, the list, tree,
 * combo box and button handlers return early. The tree is custom-drawn with the image list and its
 * own font until EndTree turns that off.
 */
#include "gui/shell/account_panel_win32.h"

#include "gui/resources/resource_ids.h"
#include "gui/shell/dialog_form_win32.h"
#include "gui/shell/main_layout.h"
#include "gui/shell/my_button_win32.h"
#include "gui/shell/program_resources_win32.h"
#include "gui/toolkit/control_win32.h"
#include "gui/toolkit/cursors_win32.h"
#include "gui/toolkit/gdi_win32.h"
#include "gui/toolkit/tree_view_win32.h"

// The panel's controls.
struct AccountControls {
    // The parent window; Notify uses it as the owner of every notice and question.
    HWND form = nullptr;
    // Set only by Attach; stays null until then.
    HWND cover = nullptr;       // Panel1, over the tree
    // Indexed by the label's own number, so slot 0 is never created; kStatics makes 1, 2, 3 and 5,
    // and Create makes 4 separately.
    tk::Control staticText[6];  // StaticText1 ... StaticText5 by number
    tk::Control edit1, edit2, edit3, comboBox1, checkBox1;
    tk::ListView listView1;
    tk::TreeView treeView1;
    tk::ImageList imageList1;
    tk::Gdi<HFONT> treeFont;
    // Checked by OnTreeViewDrawItem before it uses the tree font; set at the end of Create and
    // cleared by EndTree.
    bool treeDrawing = false;  // drawn by the panel, not by the tree view itself
    // Made by CreateButtons and positioned and given click handlers by PlaceButtons.
    TMyButton save, remove;
};

namespace {

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kBlack = RGB(0, 0, 0);
// Passed to EM_LIMITTEXT for each of the three edits.
constexpr int kEditLimit = 60;

struct StaticSpec {
    int number, x, y, w, h;
    const char* text;
};
// The number picks both the staticText slot and the control id kIdStaticText1 + number - 1, so
// label 5 gets kIdStaticText1 + 4.
const StaticSpec kStatics[] = {
    {1, 12, 32, 169, 17, "RevEve Domainname"},
    {2, 12, 84, 169, 17, "RevEve Benutzername"},
    {3, 12, 136, 157, 17, "RevEve Passwort"},
    {5, 12, 188, 217, 17, "IPV6 Netzwerk Adapter ID"},
};

// Both buttons are measured from the form's right edge: each is 100 wide and 20 high, with 8
// pixels between them (from kFormWidth - 120 to kFormWidth - 112).
const RECT kSaveRect = {kFormWidth - 220, 210, kFormWidth - 120, 230};
const RECT kDeleteRect = {kFormWidth - 112, 210, kFormWidth - 12, 230};

// The text is passed as the argument of a "%s" format rather than as the format itself, so percent
// signs in it are shown as they are.
void Notify(HWND form, const char* text, const char* caption) {
    MessageDialog(form, ::Notice, caption, "%s", text);
}

// The controls as the account editor reads and changes them.
class EditorView : public EditorScreen {
  public:
    explicit EditorView(AccountControls& c) : c_(c) {}

    // Reads into a 512-byte buffer and uses the returned count as the length; a zero or negative
    // count gives an empty string.
    std::string Text(EditorControl control) override {
        char text[512];
        const int n = tk::GetText(Field(control), text, sizeof(text));
        return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
    }
    void SetText(EditorControl control, const std::string& text) override {
        // The combo box is chosen by selection rather than by setting text. With a start index of
        // -1, CB_SELECTSTRING searches from the top and selects the first item whose text begins
        // with the given text.
        if (control == EditorControl::kComboBox1) {
            // Selecting the item sends no change notification, so the tree is not refilled.
            SendMessageA(Field(control), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(text.c_str()));
            return;
        }
        SetWindowTextA(Field(control), text.c_str());
    }
    // Only the two buttons exist; anything other than kSave enables or disables the delete button.
    void EnableButton(EditorButton button, bool enabled) override {
        (button == EditorButton::kSave ? c_.save : c_.remove).SetEnabled(enabled);
    }
    // This view only ever shows the cover; hiding it is left to AdapterView::ShowPanel1.
    void ShowPanel1() override {
        if (!IsWindowVisible(c_.cover)) ShowWindow(c_.cover, SW_SHOW);
    }
    void SetListRedraw(bool on) override { c_.listView1.SetRedraw(on); }
    int ItemCount() override { return c_.listView1.Count(); }
    // Reads the caption, status and key columns. The image index keeps AccountItem's default when
    // ImageOf reports a negative value.
    AccountItem Item(int index) override {
        AccountItem item;
        item.caption = c_.listView1.Cell(index, kCaptionColumn);
        item.status = c_.listView1.Cell(index, kStatusColumn);
        item.key = c_.listView1.Cell(index, kKeyColumn);
        const int image = c_.listView1.ImageOf(index);
        if (image >= 0) item.imageIndex = image;
        return item;
    }
    // The status and key cells are written only when Append returned a valid row.
    void AddItem(const AccountItem& item) override {
        const int index = c_.listView1.Append(item.caption.c_str(), item.imageIndex);
        if (index < 0) return;
        c_.listView1.SetCell(index, kStatusColumn, item.status.c_str());
        c_.listView1.SetCell(index, kKeyColumn, item.key.c_str());
    }
    void SetItemImage(int index, int imageIndex) override {
        c_.listView1.SetImageOf(index, imageIndex);
    }
    void SetItemStatus(int index, const std::string& status) override {
        c_.listView1.SetCell(index, kStatusColumn, status.c_str());
    }
    void DeleteItem(int index) override { c_.listView1.Erase(index); }
    void DeleteAllItems() override { c_.listView1.EraseAll(); }
    int SelectedItem() override { return c_.listView1.Selected(); }
    void ClearSelection() override { c_.listView1.Deselect(); }
    void Notice(const char* text, const char* caption) override { Notify(c_.form, text, caption); }
    // True only for a dialog result of 1, which the dialog form sets when Ja is clicked.
    bool Question(const char* text) override {
        return MessageDialog(c_.form, ::Question, nullptr, "%s", text) == 1;
    }

  private:
    // Maps the editor's control names to window handles; an unlisted value yields a null handle.
    HWND Field(EditorControl control) const {
        switch (control) {
            case EditorControl::kEdit1:
                return c_.edit1.hwnd();
            case EditorControl::kEdit2:
                return c_.edit2.hwnd();
            case EditorControl::kEdit3:
                return c_.edit3.hwnd();
            case EditorControl::kComboBox1:
                return c_.comboBox1.hwnd();
            case EditorControl::kStaticText4:
                return c_.staticText[4].hwnd();
        }
        return nullptr;
    }

    AccountControls& c_;
};

// The tree and the adapter identifier as the adapter listing fills them.
class AdapterView : public AdapterScreen {
  public:
    // Shares the same controls as EditorView, so both views write StaticText4 and Panel1.
    explicit AdapterView(AccountControls& c) : c_(c) {}

    // A cursor of 0 restores the normal screen cursor after a listing.
    void SetBusyCursor(bool busy) override { tk::SetScreenCursor(busy ? tk::kBusyCursor : 0); }
    void ClearAdapterTree() override { c_.treeView1.DeleteAll(); }
    void SetTreeRedraw(bool on) override { c_.treeView1.SetRedraw(on); }
    // The editor's Node and the tree view's node are the same handle, cast in each direction.
    Node AddNode(Node parent, const char* text) override {
        return reinterpret_cast<Node>(c_.treeView1.Add(TreeNode(parent), text));
    }
    void SetNodeValue(Node node, int32_t value) override {
        c_.treeView1.SetNumber(TreeNode(node), value);
    }
    void SelectNode(Node node) override { c_.treeView1.Select(TreeNode(node)); }
    void SetStaticText4(const char* text) override {
        SetWindowTextA(c_.staticText[4].hwnd(), text);
    }
    void ShowPanel1(bool show) override { ShowWindow(c_.cover, show ? SW_SHOW : SW_HIDE); }
    void Notice(const char* text, const char* caption) override { Notify(c_.form, text, caption); }

  private:
    static tk::TreeView::Node TreeNode(Node node) {
        return reinterpret_cast<tk::TreeView::Node>(node);
    }

    AccountControls& c_;
};

}  // namespace

// controls_ is declared before the two views, so it is built first and both views hold a reference
// to a live object; on destruction the views go first.
AccountPanel::AccountPanel()
    : controls_(new AccountControls),
      editorScreen_(new EditorView(*controls_)),
      adapterScreen_(new AdapterView(*controls_)) {}

AccountPanel::~AccountPanel() = default;

EditorScreen& AccountPanel::Screen() { return *editorScreen_; }

tk::ListView& AccountPanel::List() { return controls_->listView1; }

// The save result is stored first, so the delete button is created even when the save button
// fails; true only when both succeed.
bool AccountPanel::CreateButtons(HWND form) {
    const bool save = controls_->save.Create(form);
    return controls_->remove.Create(form) && save;
}

// Every control is attempted even after a failure, because each Create call stands before the "&&
// made"; the first failure still makes Create return false before the combo box is filled or
// anything is wired.
bool AccountPanel::Create(HWND form, tk::Hints& hints, const AccountFonts& fonts) {
    AccountControls& c = *controls_;
    c.form = form;
    c.treeFont.Reset(tk::MakeFont("Courier New", -12));
    bool made = c.treeFont.get() != nullptr;
    // Labels 1, 2, 3 and 5 share the left column at x 12, each placed 52 pixels below the last.
    for (const StaticSpec& s : kStatics) {
        made = c.staticText[s.number].Create({form, "STATIC", SS_LEFT | SS_NOPREFIX, 0, s.x, s.y,
                                              s.w, s.h, kIdStaticText1 + s.number - 1,
                                              fonts.courier12, s.text}) &&
               made;
        // Colours are set even when the creation failed; Create returns false later anyway.
        c.staticText[s.number].SetColours(kBlack, COLOR_BTNFACE);
    }
    // StaticText4 is centred and blue, apart from the left-aligned black labels; both views write
    // its text.
    made = c.staticText[4].Create({form, "STATIC", SS_CENTER | SS_NOPREFIX, 0, 12, 213, 249, 20,
                                   kIdStaticText4, fonts.arial11, ""}) &&
           made;
    c.staticText[4].SetColours(kBlue, COLOR_BTNFACE);
    const DWORD editStyle = WS_TABSTOP | ES_AUTOHSCROLL;
    made = c.edit1.Create({form, "EDIT", editStyle, WS_EX_CLIENTEDGE, 12, 52, 185, 21, kIdEdit1,
                           fonts.form, ""}) &&
           made;
    made = c.edit2.Create({form, "EDIT", editStyle, WS_EX_CLIENTEDGE, 12, 104, 185, 21, kIdEdit2,
                           fonts.form, ""}) &&
           made;
    // Only Edit3 hides its characters; LimitEdits sets the mask character.
    made = c.edit3.Create({form, "EDIT", editStyle | ES_PASSWORD, WS_EX_CLIENTEDGE, 12, 156, 249,
                           21, kIdEdit3, fonts.form, ""}) &&
           made;
    // The 120-pixel height includes the dropped list; CBS_DROPDOWNLIST allows only the listed
    // items.
    made = c.comboBox1.Create({form, "COMBOBOX", WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 204,
                               52, 58, 120, kIdComboBox1, fonts.courier11, ""}) &&
           made;
    made = c.checkBox1.Create({form, "BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, 212, 105, 53, 17,
                               kIdCheckBox1, fonts.courier12, "Log"}) &&
           made;
    c.checkBox1.SetColours(kBlack, COLOR_BTNFACE);
    // LVS_SHAREIMAGELISTS keeps the list view from destroying the image list it is given, so
    // imageList1 stays its only owner.
    made = c.listView1.Create(
               {form, WC_LISTVIEWA,
                LVS_LIST | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | WS_TABSTOP,
                WS_EX_CLIENTEDGE, 276, 36, 205, 161, kIdListView1, fonts.form, ""}) &&
           made;
    made =
        c.treeView1.Create({form, WC_TREEVIEWA,
                            TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                                TVS_NOTOOLTIPS | TVS_NOHSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS,
                            WS_EX_CLIENTEDGE, 12, 240, 357, 109, kIdTreeView1, fonts.form, ""}) &&
        made;
    // A failed creation leaves nothing wired and treeDrawing false.
    if (!made) return false;

    HWND combo = c.comboBox1.hwnd();
    // Without CBS_SORT the items keep the order they are added, so index 0, selected next, is
    // IPV4.
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("IPV4"));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("IPV6"));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // The closed box is 22 pixels high, as laid out. The item height the box takes and the one
    // it reports differ, so it is found by measuring.
    LRESULT field = SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    // Each round corrects the item height by the gap between 22 and the measured box. For example,
    // a box 24 pixels high gives off = -2, so the height shrinks by 2. The loop stops when the box
    // matches or after four rounds.
    for (int attempt = 0; attempt < 4; ++attempt) {
        RECT box;
        GetWindowRect(combo, &box);
        const int off = 22 - (box.bottom - box.top);
        if (off == 0) break;
        field += off;
        SendMessageA(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
    // The hand cursor and the hint together mark the check box as clickable.
    hints.AddWindow(c.checkBox1.hwnd(), "Logfile ON / OFF");
    tk::SetWindowCursor(c.checkBox1.hwnd(), tk::kHandCursor);

    // The account list: small images; caption, status text and key kept as three columns.
    c.imageList1.Reset(ImageList_LoadImageA(ProgramInstance(), MAKEINTRESOURCEA(VK_BMP_IMAGELIST),
                                            VK_IMAGELIST_SIZE, 0, VK_IMAGELIST_MASK, IMAGE_BITMAP,
                                            LR_CREATEDIBSECTION));
    // The images come from the resource strip of VK_IMAGELIST_SIZE squares, with magenta made
    // transparent by the mask colour.
    c.listView1.SetFlatScrollBars();
    c.listView1.SetImageList(c.imageList1.get());
    c.listView1.AddColumns(3, 190);
    // The tree's own drawing is replaced only after all the controls exist, and the handlers are
    // wired last.
    c.treeView1.SetIndent(19);
    c.treeDrawing = true;
    Wire();
    return true;
}

// Each control's own notifications.
void AccountPanel::Wire() {
    AccountControls& c = *controls_;
    // Every change of an edit runs the one check of the editor's fields.
    for (tk::Control* edit : {&c.edit1, &c.edit2, &c.edit3}) {
        // Each lambda captures the panel, so the panel must outlive its controls' notifications.
        edit->onCommand = [this](int code) {
            if (code == EN_CHANGE) CheckEditorFields(editorScreen_.get());
        };
    }
    // Ignored until Attach supplies an adapter source. The 16-byte buffer holds either item text,
    // "IPV4" or "IPV6".
    c.comboBox1.onCommand = [this](int code) {
        if (code != CBN_SELCHANGE || adapters_ == nullptr) return;
        char text[16];
        tk::GetText(controls_->comboBox1.hwnd(), text, sizeof(text));
        OnComboBoxChange(text, *adapters_, *adapterScreen_);
    };
    // A BS_AUTOCHECKBOX toggles itself before BN_CLICKED arrives, so BM_GETCHECK already reads the
    // new state.
    c.checkBox1.onCommand = [this](int code) {
        if (code != BN_CLICKED || !onLogSwitch) return;
        onLogSwitch(SendMessageA(controls_->checkBox1.hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED);
    };
    // The list's clicks and the tree's custom drawing and clicks are routed to the members below;
    // returning false leaves a notification to default handling.
    c.listView1.onNotify = [this](NMHDR* header, LRESULT* result) {
        return OnListNotify(header, result);
    };
    c.treeView1.onNotify = [this](NMHDR* header, LRESULT* result) {
        return OnTreeNotify(header, result);
    };
}

// Both click handlers go through RunBusy, so a button press does nothing before Attach and
// otherwise runs inside runBusy when that is set.
void AccountPanel::PlaceButtons(tk::Hints& hints) {
    controls_->save.PlaceAs(kIdButtonSave, kSaveRect, "Konto Speichern", hints);
    controls_->remove.PlaceAs(kIdButtonDelete, kDeleteRect,
                              "Konto L\xF6"
                              "schen",
                              hints);
    controls_->save.onClick = [this] { RunBusy([this] { editor_->SaveAccount(); }); };
    controls_->remove.onClick = [this] { RunBusy([this] { editor_->DeleteAccount(); }); };
}

// Called separately from Create; until it runs, the edits take the control's default limit and the
// password keeps its default mask.
void AccountPanel::LimitEdits() {
    AccountControls& c = *controls_;
    for (tk::Control* edit : {&c.edit1, &c.edit2, &c.edit3}) {
        SendMessageA(edit->hwnd(), EM_LIMITTEXT, kEditLimit, 0);
    }
    SendMessageA(c.edit3.hwnd(), EM_SETPASSWORDCHAR, '*', 0);
}

// Stores the pointers only; nothing is refreshed, and the handlers read them at the time of each
// click.
void AccountPanel::Attach(AccountEditor* editor, AdapterSource* adapters, HWND cover) {
    editor_ = editor;
    adapters_ = adapters;
    controls_->cover = cover;
}

void AccountPanel::SetLogSwitch(bool on) {
    SendMessageA(controls_->checkBox1.hwnd(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Drawing is switched off before the items are deleted and the font is freed, so no custom-draw
// pass can select a released font.
void AccountPanel::EndTree() {
    controls_->treeDrawing = false;
    controls_->treeView1.DeleteAll();
    controls_->treeFont.Reset();
}

// Without an editor nothing runs. Without runBusy the operation runs directly on the calling
// thread.
void AccountPanel::RunBusy(const std::function<void()>& operation) {
    if (editor_ == nullptr) return;
    if (runBusy) {
        runBusy(operation);
    } else {
        operation();
    }
}

// Only left and right clicks reach the editor, as (true, false) or (false, true). A nonzero result
// for NM_RCLICK stops the list view's own right-click handling.
bool AccountPanel::OnListNotify(NMHDR* header, LRESULT* result) {
    if (editor_ == nullptr || (header->code != NM_CLICK && header->code != NM_RCLICK)) {
        return false;
    }
    const bool left = header->code == NM_CLICK;
    RunBusy([this, left] { editor_->OnListViewMouseDown(left, !left); });
    *result = left ? 0 : 1;
    return true;
}

// Custom drawing is answered even before Attach; clicks are handled only once an editor is
// attached.
bool AccountPanel::OnTreeNotify(NMHDR* header, LRESULT* result) {
    if (header->code == NM_CUSTOMDRAW) {
        *result = OnTreeViewDrawItem(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
        return true;
    }
    if (header->code == NM_CLICK && editor_ != nullptr) {
        OnTreeViewMouseDown();
        *result = 0;
        return true;
    }
    return false;
}

// Works from the current cursor position, not from the notification, because NM_CLICK carries no
// point.
void AccountPanel::OnTreeViewMouseDown() {
    tk::TreeView& tree = controls_->treeView1;
    // The node under the mouse is selected first, as a press on it would.
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(tree.hwnd(), &p);
    bool onItem = false;
    // onItem is true only when the point lies on an item itself, not on the blank row beside it;
    // only then does the click move the selection.
    tk::TreeView::Node item = tree.HitTest(p, &onItem);
    if (onItem) tree.Select(item);
    TreeViewClick click;
    tk::TreeView::Node selected = tree.Selection();
    click.selected = selected != nullptr;
    // underMouse tells the editor whether the selection it receives is the node that was actually
    // clicked.
    click.underMouse = selected != nullptr && selected == item;
    if (selected != nullptr) {
        // adapterIdNode needs both a stored number and the kNodeValueMarkedAdapter kind; a node
        // without a number counts as unmarked.
        int32_t kind = kNodeValueNone;
        click.topLevel = tree.Parent(selected) == nullptr;
        click.adapterIdNode = tree.Number(selected, &kind) && kind == kNodeValueMarkedAdapter;
        click.text = tree.NodeText(selected);
    }
    editor_->OnTreeViewMouseDown(click);
}

// At prepaint the tree is asked for per-item notifications. Each item is then drawn here while
// treeDrawing holds, and CDRF_SKIPDEFAULT keeps the tree view from drawing over it; items without
// a text rectangle fall back to default drawing.
LRESULT AccountPanel::OnTreeViewDrawItem(NMTVCUSTOMDRAW* draw) {
    AccountControls& c = *controls_;
    NMCUSTOMDRAW& cd = draw->nmcd;
    if (cd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd.dwDrawStage != CDDS_ITEMPREPAINT || !c.treeDrawing) return CDRF_DODEFAULT;
    tk::TreeView::Node item = reinterpret_cast<tk::TreeView::Node>(cd.dwItemSpec);
    RECT text;
    if (!c.treeView1.TextRect(item, &text)) return CDRF_DODEFAULT;
    const std::string label = c.treeView1.NodeText(item);
    int32_t kind = kNodeValueNone;
    const bool hasKind = c.treeView1.Number(item, &kind);
    HDC hdc = cd.hdc;
    // An item whose text starts right of 20 pixels is treated as an entry under an adapter;
    // anything else is drawn as an adapter that is open or closed.
    if (text.left > 20) {  // an entry under an adapter
        const bool sibling = c.treeView1.NextSibling(item) != nullptr;
        const bool marked = hasKind && kind == kNodeValueMarkedAdapter;
        // The branch line is drawn at x 2 on the item's row; an item with a following sibling gets
        // the continuing line, and the last one gets the ending line.
        c.imageList1.Draw(sibling ? VK_IMG_BRANCH : VK_IMG_BRANCH_LAST, hdc, 2, text.top);
        c.imageList1.Draw(marked ? VK_IMG_SELECTABLE_ID : VK_IMG_ENTRY, hdc, text.left - 16,
                          text.top);
    } else {
        c.imageList1.Draw(c.treeView1.Expanded(item) ? VK_IMG_ADAPTER_OPEN : VK_IMG_ADAPTER_CLOSED,
                          hdc, text.left - 16, text.top);
    }
    SetBkMode(hdc, TRANSPARENT);
    // Marked adapter identifiers and DNS addresses are blue; every other node is black.
    const bool blue = hasKind && (kind == kNodeValueMarkedAdapter || kind == kNodeValueDnsAddress);
    SetTextColor(hdc, blue ? kBlue : kBlack);
    // The tree font is selected only for this TextOutA and restored at once, so the DC is handed
    // back unchanged.
    HGDIOBJ old = SelectObject(hdc, c.treeFont.get());
    TextOutA(hdc, text.left + 4, text.top, label.c_str(), static_cast<int>(label.size()));
    SelectObject(hdc, old);
    return CDRF_SKIPDEFAULT;
}
