// The account panel: the editor's fields (Edit1 ... Edit3, ComboBox1, StaticText1 ... 5), the
// log switch (CheckBox1), the account list (ListView1), the adapter tree (TreeView1, which it
// draws itself) and the "Konto Speichern" and "Konto L\xF6schen" buttons. It is the screen of
// the account editor and of the adapter listing; what a click decides is theirs.
#pragma once

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <functional>
#include <memory>

#include "gui/data/account_editor.h"
#include "gui/data/adapter_tree.h"
#include "gui/data/editor_screen.h"
#include "gui/toolkit/hints_win32.h"
#include "gui/toolkit/list_view_win32.h"

struct AccountControls;

// The fonts the panel's controls are made with (the window owns them).
struct AccountFonts {
    HFONT form, courier11, courier12, arial11;
};

class AccountPanel {
  public:
    AccountPanel();
    ~AccountPanel();
    AccountPanel(const AccountPanel&) = delete;
    AccountPanel& operator=(const AccountPanel&) = delete;

    // The two buttons, hidden until PlaceButtons.
    bool CreateButtons(HWND form);
    // The fields, the list and the tree, as children of the window.
    bool Create(HWND form, tk::Hints& hints, const AccountFonts& fonts);
    void PlaceButtons(tk::Hints& hints);
    // Each edit takes at most 60 characters; the password shows "*".
    void LimitEdits();
    // The account editor's screen.
    EditorScreen& Screen();
    // From here on the fields, the list and the tree act; editor and adapters are used on the
    // window thread; cover is Panel1, which lies over the tree.
    void Attach(AccountEditor* editor, AdapterSource* adapters, HWND cover);
    void SetLogSwitch(bool on);
    // Shutdown: the tree is emptied and drawn by the tree view itself from now on.
    void EndTree();

    tk::ListView& List();

    // The log switch was clicked: on is its new state.
    std::function<void(bool on)> onLogSwitch;
    // Runs an operation that a close of the window waits for.
    std::function<void(const std::function<void()>& operation)> runBusy;

  private:
    void Wire();
    void RunBusy(const std::function<void()>& operation);
    bool OnListNotify(NMHDR* header, LRESULT* result);
    bool OnTreeNotify(NMHDR* header, LRESULT* result);
    LRESULT OnTreeViewDrawItem(NMTVCUSTOMDRAW* draw);
    void OnTreeViewMouseDown();

    std::unique_ptr<AccountControls> controls_;
    std::unique_ptr<EditorScreen> editorScreen_;
    std::unique_ptr<AdapterScreen> adapterScreen_;
    AccountEditor* editor_ = nullptr;
    AdapterSource* adapters_ = nullptr;
};
