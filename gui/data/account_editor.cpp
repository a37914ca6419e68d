/*
 * Runs the account editor beside the account list. SaveAccount checks the typed name, user and
 * password, scrambles "user:password" and stores it in the IniStore. Right-clicking an item loads
 * it and records its section in loadedKey_, which DeleteAccount relies on. Each write copies the
 * store first and puts the copy back when the file write fails. Changes to the list run only while
 * the list guard is held.
 */
#include "gui/data/account_editor.h"

#include <cstring>

#include "common/keyfile/scrambler.h"
#include "common/runtime/product.h"
#include "common/text/format.h"
#include "gui/data/domain_name.h"
#include "gui/data/ini_notices.h"
#include "gui/data/ini_store.h"
#include "gui/data/list_guard.h"

const char kTextError[] = "Fehler";
const char kTextBadDomain[] = "Der Domain / Subdomain Name ist Fehlerhaft !";
const char kTextNoAdapterId[] = "Es ist IPV6 ausgew\xE4hlt aber keine Adapter ID angegeben worden";
const char kTextColonInUser[] = "Der Benutzername darf keinen Doppelpunkt ( : ) enthalten !";
const char kTextOverwrite[] =
    "Es ist schon ein Eintrag mit diesm Namen vorhanden ! \xFC"
    "berschreiben ??";
const char kTextNotSaved[] =
    "Der Eintrag konnte nicht gespeichert werden - hat das Programm die n\xF6tigen Rechte um "
    "Daten auf der Festplatte speichern zu k\xF6nnen ?";
const char kTextSaved[] =
    "Der Eintrag wurde erfolgreich gespeichert. Damit die \xC4nderung wirksam wird muss der "
    "Service neu gestartet werden. Verwenden Sie dazu die entsprechenden Buttons";
const char kTextDeleteQuestion[] = "Soll der markierte Eintrag wirklich gel\xF6scht werden ?";
const char kTextDeleted[] =
    "Der Eintrag wurde erfolgreich gel\xF6scht. Damit die \xC4nderung wirksam wird muss der "
    "Service neu gestartet werden. Verwenden Sie dazu die entsprechenden Buttons";
const char kTextNoInformation[] = "Es sind noch keine Informationen verf\xFCgbar";
const char* const kTextStatusDialogCaption = kProductName;

namespace {

// Names are cut to 255 characters, and user and password to 60 each, before any check.
constexpr size_t kMaxNameInput = 255;
constexpr size_t kMaxCredential = 60;
constexpr size_t kMessageCapacity = 512;  // the dialog's text field
// "data" of the longest credentials the editor makes (60 + ":" + 60) is 324 characters; the
// buffer takes anything Unscramble's work buffer could decode.
constexpr size_t kDataCapacity = 2047;
constexpr size_t kIdCapacity = 256;

std::string Cut(std::string text, size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

// True when the first four characters are "ipv6" in any letter case, e.g. "IPV6" or "Ipv6
// Adresse"; shorter text is false.
bool StartsWithIpv6(const std::string& text) {
    static const char kWord[] = "ipv6";
    if (text.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kWord[i]) return false;
    }
    return true;
}

}  // namespace

// Delete is turned off on every edit, so only LoadAccount, which enables it after its edits,
// leaves it on.
void CheckEditorFields(EditorScreen* screen) {
    const bool complete = !screen->Text(EditorControl::kEdit1).empty() &&
                          !screen->Text(EditorControl::kEdit2).empty() &&
                          !screen->Text(EditorControl::kEdit3).empty();
    screen->EnableButton(EditorButton::kSave, complete);
    screen->EnableButton(EditorButton::kDelete, false);
}

AccountEditor::AccountEditor(IniStore* store, EditorScreen* screen, ListGuardEvent* statusEvent,
                             const std::atomic<bool>* shuttingDown,
                             std::function<void()> processMessages)
    : store_(store),
      screen_(screen),
      statusEvent_(statusEvent),
      shuttingDown_(shuttingDown),
      processMessages_(std::move(processMessages)) {}

bool AccountEditor::TakeGuard() {
    // Stands in for the shutdown flag when none was given, so the wait never sees a shutdown.
    static const std::atomic<bool> kNotShuttingDown{false};
    return AcquireListGuard(statusEvent_, kListGuardTimeout,
                            shuttingDown_ != nullptr ? *shuttingDown_ : kNotShuttingDown,
                            processMessages_);
}

void AccountEditor::NotSaved(const IniStore& failed) {
    screen_->Notice(SaveFailedNotice(failed, kTextNotSaved).c_str(), kTextError);
}

bool AccountEditor::SaveAccount() {
    std::string typed = Cut(screen_->Text(EditorControl::kEdit1), kMaxNameInput);
    // An empty field ends the save without a notice, because CheckEditorFields already keeps the
    // button off in that case.
    if (typed.empty()) return false;
    RemoveBlanks(&typed);

    // The name is checked in the form it is stored in, so names with umlauts pass as "xn--"
    // labels instead of being refused for their letters.
    char ascii[kMaxDomainName + 1];
    size_t asciiLength = 0;
    // asciiLength stays 0 when the blank removal emptied the name, and a 0 from the conversion is
    // refused with the same notice as an invalid name.
    if (!typed.empty())
        asciiLength = ConvertDomainName(typed.c_str(), ascii, sizeof(ascii), NameForm::kAscii);
    if (asciiLength == 0 || !IsValidDomainName(std::string(ascii, asciiLength))) {
        screen_->Notice(kTextBadDomain, kTextError);
        return false;
    }
    const std::string name(ascii, asciiLength);

    std::string user = Cut(screen_->Text(EditorControl::kEdit2), kMaxCredential);
    if (user.empty()) return false;
    std::string password = Cut(screen_->Text(EditorControl::kEdit3), kMaxCredential);
    if (password.empty()) return false;
    RemoveBlanks(&user);
    RemoveBlanks(&password);
    // A side left empty by the blank removal would make the service refuse the whole file.
    if (user.empty() || password.empty()) return false;
    // Both programs split the stored text at its first ":", so one in the user name would hand
    // the rest of the name to the provider as part of the password.
    if (user.find(':') != std::string::npos) {
        screen_->Notice(kTextColonInUser, kTextError);
        return false;
    }
    // For user "max" and password "pa:ss" this stores "max:pa:ss"; the password keeps its colons
    // because readers split at the first one.
    const std::string plain = user + ":" + password;

    std::string section = name;
    std::string adapterId;
    bool olderForm = false;
    // An IPv6 account lives in a section named kIpv6SectionPrefix followed by the name, and it
    // needs the adapter identifier picked in the tree.
    const bool ipv6 = StartsWithIpv6(screen_->Text(EditorControl::kComboBox1));
    if (ipv6) {
        adapterId = screen_->Text(EditorControl::kStaticText4);
        if (adapterId.empty()) {
            screen_->Notice(kTextNoAdapterId, kTextError);
            return false;
        }
        // A bare-named section that already holds "id" is an IPv6 account in the older form; it is
        // deleted below so that only the prefixed section remains.
        olderForm = store_->HasKey(name.c_str(), "id");
        section = kIpv6SectionPrefix + name;
    }

    // Only a section with keys counts as an existing account; an empty one is overwritten without
    // asking.
    const bool existing = store_->SectionHasKeys(section.c_str());
    if (existing && !screen_->Question(kTextOverwrite)) return false;

    Scrambler scrambler;
    ScramblerSeed(&scrambler);
    // Each scramble starts from a freshly seeded Scrambler; nullptr is reported like a failed
    // write.
    const char* data = Scramble(&scrambler, plain.data(), static_cast<int>(plain.size()));
    if (data == nullptr) {
        NotSaved(*store_);
        return false;
    }

    // Changed in memory only together with the file: a failed write leaves both as they were.
    const IniStore before = *store_;
    if (olderForm) store_->DeleteSection(name.c_str(), false);
    // The earlier changes pass false; the last passes true, and only its result decides whether
    // the save failed.
    store_->SetValue(section.c_str(), "data", data, false);
    // For IPv4 any "id" in the section is deleted, so LoadAccount shows the account as IPV4 later.
    const bool written = ipv6 ? store_->SetValue(section.c_str(), "id", adapterId.c_str(), true)
                              : store_->DeleteKey(section.c_str(), "id", true);
    if (!written) {
        const IniStore failed = *store_;  // it knows why the file was refused
        *store_ = before;
        NotSaved(failed);
        return false;
    }

    // A new account rebuilds the list. An overwritten account keeps its item unless the file had
    // changed. An older-form IPv6 account loses only its bare-named item.
    ClearEditor();
    // A save that took in someone else's changes to the file may have brought accounts.
    if (!existing || store_->ReadAgain())
        RefreshAccountList();
    else if (olderForm)
        RemoveAccountItem(name);  // the list keeps its status texts but loses the gone section
    screen_->ShowPanel1();
    screen_->Notice(kTextSaved, nullptr);
    return true;
}

// Returns what the check box shows afterwards. On a successful write, or on a failure without a
// text problem, that is on. When the store reports a text problem, the old store is put back, the
// notice is shown and !on is returned.
bool AccountEditor::SaveLogSwitch(bool on) {
    const IniStore before = *store_;
    if (store_->SetFlag(kLogSection, kLogKey, on, true)) return on;
    // Any other failed write gives no message, and the box keeps its new state as the store does.
    if (store_->Problem() == IniTextProblem::kNone) return on;
    const IniStore failed = *store_;  // it knows why the file was refused
    *store_ = before;
    screen_->Notice(SaveFailedNotice(failed, nullptr).c_str(), kTextError);
    return !on;
}

bool AccountEditor::DeleteAccount() {
    // The account loaded into the editor, not whatever the selection has moved to since.
    if (loadedKey_.empty()) return false;
    const std::string key = loadedKey_;
    bool deleted = false;
    if (screen_->Question(kTextDeleteQuestion)) {
        const IniStore before = *store_;
        if (store_->DeleteSection(key.c_str(), true)) {
            // A file that changed meanwhile rebuilds the whole list; otherwise only the deleted
            // item is taken out.
            if (store_->ReadAgain())
                RefreshAccountList();
            else
                RemoveAccountItem(key);
            screen_->Notice(kTextDeleted, nullptr);
            deleted = true;
        } else {
            const IniStore failed = *store_;
            *store_ = before;
            NotSaved(failed);
        }
    }
    // The editor is emptied whether or not the deletion was confirmed or succeeded.
    ClearEditor();
    return deleted;
}

// The combo box keeps its choice; everything else in the editor is reset.
void AccountEditor::ClearEditor() {
    screen_->SetText(EditorControl::kEdit1, "");
    screen_->SetText(EditorControl::kEdit2, "");
    screen_->SetText(EditorControl::kEdit3, "");
    screen_->EnableButton(EditorButton::kDelete, false);
    screen_->EnableButton(EditorButton::kSave, false);
    screen_->SetText(EditorControl::kStaticText4, "");
    loadedKey_.clear();
}

void AccountEditor::RefreshAccountList() {
    if (!TakeGuard()) return;
    screen_->SetListRedraw(false);
    screen_->DeleteAllItems();
    for (const IniSection* s = store_->NextSection(nullptr, nullptr, 0); s != nullptr;
         s = store_->NextSection(s, nullptr, 0)) {
        const std::string& name = s->name;
        // Sections beginning with '#', such as kLogSection, hold settings and are not listed as
        // accounts.
        if (name.empty() || name[0] == '#') continue;
        AccountItem item;
        // An IPv6 section shows without its prefix, while key keeps the full section name for
        // LoadAccount and DeleteAccount.
        item.caption = name[0] == kIpv6SectionPrefix ? name.substr(1) : name;
        item.imageIndex = kImageNoInformation;
        item.status = kTextNoInformation;
        item.key = name;
        screen_->AddItem(item);
    }
    screen_->SetListRedraw(true);
    ReleaseListGuard(statusEvent_);
}

void AccountEditor::RemoveAccountItem(const std::string& section) {
    if (!TakeGuard()) return;
    screen_->SetListRedraw(false);
    const int count = screen_->ItemCount();
    for (int i = 0; i < count; ++i) {
        if (screen_->Item(i).key == section) {
            screen_->DeleteItem(i);
            break;
        }
    }
    screen_->SetListRedraw(true);
    ReleaseListGuard(statusEvent_);
}

void AccountEditor::ShowStatusDialog(int item) {
    const AccountItem shown = screen_->Item(item);
    char name[kMaxDomainName + 1];
    // The caption is cut to 255 characters and copied with its NUL into name, which the conversion
    // then rewrites in place.
    const std::string caption = Cut(shown.caption, kMaxNameInput);
    std::memcpy(name, caption.c_str(), caption.size() + 1);
    ConvertDomainName(name, name, sizeof(name), NameForm::kDisplay);  // unchanged on failure
    char text[kMessageCapacity];
    Format(text, sizeof(text), "Domain: %s\\Status: %a", name, CountedText{shown.status.c_str()});
    screen_->Notice(text, kTextStatusDialogCaption);
}

void AccountEditor::LoadAccount(int item) {
    const AccountItem shown = screen_->Item(item);
    char data[kDataCapacity + 1];
    // An account without "data", or whose data does not unscramble or has no ":", is not loaded,
    // and the editor stays as it was.
    if (store_->GetValue(shown.key.c_str(), "data", data, kDataCapacity) == 0) return;
    Scrambler scrambler;
    ScramblerSeed(&scrambler);
    const char* plain = Unscramble(&scrambler, data, kUnscrambleCapacityConfigurationProgram);
    if (plain == nullptr) return;
    const char* colon = std::strchr(plain, ':');
    if (colon == nullptr) return;

    screen_->SetText(EditorControl::kEdit1, shown.caption);
    screen_->SetText(EditorControl::kEdit2, std::string(plain, colon));
    screen_->SetText(EditorControl::kEdit3, colon + 1);
    // After the edits' own change check, which has just enabled "Konto Speichern".
    screen_->EnableButton(EditorButton::kDelete, true);
    screen_->EnableButton(EditorButton::kSave, false);
    // The stored "id" fills StaticText4 and picks the combo box entry: any id means IPV6, none
    // means IPV4.
    char id[kIdCapacity + 1];
    const size_t idLength = store_->GetValue(shown.key.c_str(), "id", id, kIdCapacity);
    screen_->SetText(EditorControl::kStaticText4, id);
    screen_->SetText(EditorControl::kComboBox1, idLength > 0 ? "IPV6" : "IPV4");
    // Set last, so that DeleteAccount only ever sees an account that loaded in full.
    loadedKey_ = shown.key;
}

// The left button shows the selected item's status and clears the selection. The right button
// loads the selected item, or on empty space resets the editor to a blank IPV4 entry.
void AccountEditor::OnListViewMouseDown(bool leftHeld, bool rightHeld) {
    const int selected = screen_->SelectedItem();
    if (leftHeld) {
        if (selected >= 0) ShowStatusDialog(selected);
        screen_->ClearSelection();
    } else if (rightHeld) {
        if (selected >= 0) {
            LoadAccount(selected);
            return;
        }
        screen_->SetText(EditorControl::kEdit1, "");
        screen_->SetText(EditorControl::kEdit2, "");
        screen_->SetText(EditorControl::kEdit3, "");
        screen_->SetText(EditorControl::kStaticText4, "");
        screen_->EnableButton(EditorButton::kDelete, false);
        screen_->SetText(EditorControl::kComboBox1, "IPV4");
        screen_->ShowPanel1();
        loadedKey_.clear();
    }
}

// StaticText4 takes the node's text only for a selected child node under the mouse that is marked
// as an adapter identifier; any other click empties it.
void AccountEditor::OnTreeViewMouseDown(const TreeViewClick& click) {
    const bool adapterId =
        click.selected && click.underMouse && !click.topLevel && click.adapterIdNode;
    screen_->SetText(EditorControl::kStaticText4, adapterId ? click.text : std::string());
}
