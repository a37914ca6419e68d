// What the account editor reads and changes on screen: the editor's fields and buttons, the
// account list and the message dialog. The main window implements it with its controls; tests
// with a fake.
#pragma once

#include <string>

// The editor's text controls, by their form names.
enum class EditorControl {
    kEdit1,        // domain or subdomain name
    kEdit2,        // user name
    kEdit3,        // password
    kComboBox1,    // address family, "IPV4" or "IPV6"
    kStaticText4,  // adapter identifier of an IPv6 account
};

enum class EditorButton {
    kSave,    // "Konto Speichern"
    kDelete,  // "Konto L\xF6schen"
};

// One item of the account list (ListView1).
struct AccountItem {
    std::string caption;  // the section name without one leading "+"
    int imageIndex = 8;   // 7 to 10, set by the status display
    std::string status;   // first sub-item: the last status text
    std::string key;      // second sub-item: the section name exactly as stored
};

// Images of the account list.
constexpr int kImageSuccess = 7;
constexpr int kImageNoInformation = 8;
constexpr int kImageWarning = 9;
constexpr int kImageError = 10;

class EditorScreen {
  public:
    virtual ~EditorScreen() = default;

    virtual std::string Text(EditorControl control) = 0;
    // Setting an edit's text runs its change notification as typing would. For ComboBox1 it
    // selects the item of that text without running the box's change handler.
    virtual void SetText(EditorControl control, const std::string& text) = 0;
    // Enables or disables the button and repaints it.
    virtual void EnableButton(EditorButton button, bool enabled) = 0;
    // Shows Panel1 (the status panel over the adapter tree) if it is hidden.
    virtual void ShowPanel1() = 0;

    // The account list. Indexes run from 0 in list order.
    virtual void SetListRedraw(bool on) = 0;
    virtual int ItemCount() = 0;
    virtual AccountItem Item(int index) = 0;
    virtual void AddItem(const AccountItem& item) = 0;  // at the end
    virtual void SetItemImage(int index, int imageIndex) = 0;
    virtual void SetItemStatus(int index, const std::string& status) = 0;
    virtual void DeleteItem(int index) = 0;
    virtual void DeleteAllItems() = 0;
    virtual int SelectedItem() = 0;  // -1 when none is selected
    virtual void ClearSelection() = 0;

    // MessageDialog with the text as it is (not a format; a backslash breaks the line). A null
    // or empty caption gives the dialog's default one. Question returns true for "Ja".
    virtual void Notice(const char* caption, const char* text) = 0;
    virtual bool Question(const char* caption, const char* text) = 0;
};
