// The account list and the editor beside it: loading an account into the editor, the checks
// before an account is stored, storing and deleting it, and rebuilding the list.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "gui/data/editor_screen.h"

class IniStore;
class ListGuardEvent;

// The editor's messages.
extern const char kTextError[];                     // "Fehler"
extern const char kTextBadDomain[];                 // name fails the check
extern const char kTextNoAdapterId[];               // IPv6 without adapter identifier
extern const char kTextColonInUser[];               // user name with ":"
extern const char kTextOverwrite[];                 // question before replacing an account
extern const char kTextNotSaved[];                  // scrambling or writing failed
extern const char kTextSaved[];                     // success of SaveAccount
extern const char kTextDeleteQuestion[];            // question of DeleteAccount
extern const char kTextDeleted[];                   // success of DeleteAccount
extern const char kTextNoInformation[];             // status of a new list item
extern const char* const kTextStatusDialogCaption;  // caption of the left-click status dialog

// The "Log" check box's key in prog.ini: present exactly when the box is ticked.
constexpr char kLogSection[] = "#logfile";
constexpr char kLogKey[] = "log";

// What a click on the adapter tree hit (filled by the window from TreeView1).
struct TreeViewClick {
    bool selected = false;       // a node is selected ...
    bool underMouse = false;     // ... and it is the node under the mouse
    bool topLevel = false;       // an adapter's own node
    bool adapterIdNode = false;  // marked as the identifier of an adapter with an IPv6 address
    std::string text;            // the node's text
};

// "Konto Speichern" enabled exactly when Edit1, Edit2 and Edit3 hold text; "Konto L\xF6schen"
// disabled. Runs on every change of the three edits.
void CheckEditorFields(EditorScreen* screen);

class AccountEditor {
  public:
    // All on the window thread. processMessages runs while the window waits for the list guard.
    AccountEditor(IniStore* store, EditorScreen* screen, ListGuardEvent* statusEvent,
                  const std::atomic<bool>* shuttingDown,
                  std::function<void()> processMessages = nullptr);

    // "Konto Speichern": checks and stores the editor's account. True when it was written.
    bool SaveAccount();
    // "Konto L\xF6schen": deletes the account loaded into the editor after a question. True when
    // it was deleted from the file.
    bool DeleteAccount();
    void ClearEditor();
    // The "Log" check box was clicked to on or off: stores it and returns what the box shows
    // afterwards. A prog.ini made unreadable meanwhile is refused with its notice, and then the
    // store keeps what the file holds, as the box does.
    bool SaveLogSwitch(bool on);

    void RefreshAccountList();
    // Removes the one item whose key is exactly section.
    void RemoveAccountItem(const std::string& section);

    // A mouse button pressed on the account list (the item under it is already selected).
    void OnListViewMouseDown(bool leftHeld, bool rightHeld);
    void OnTreeViewMouseDown(const TreeViewClick& click);

    // The section of the account loaded with the right mouse button; empty when none.
    const std::string& LoadedKey() const { return loadedKey_; }

  private:
    bool TakeGuard();
    void ShowStatusDialog(int item);
    void LoadAccount(int item);
    // The failure notice; failed is the store as the failed save left it.
    void NotSaved(const IniStore& failed);

    IniStore* store_;
    EditorScreen* screen_;
    ListGuardEvent* statusEvent_;
    const std::atomic<bool>* shuttingDown_;
    std::function<void()> processMessages_;
    std::string loadedKey_;
};
