/*
 * Carries out the account commands with the same editor, INI store and domain-name code the window
 * uses. AddAccount converts each UTF-8 field to code page 1252 and loads the key and prog.ini
 * through Open. It then fills a CommandLineScreen as a user would fill the window and lets
 * AccountEditor check and save the account. ListAccounts reads every account section straight from
 * the store and unscrambles its data only to show the user name; DeleteAccount removes the section
 * named by the domain's ASCII form. Every refusal goes through Failure with exit code 1, and all
 * outgoing texts are converted back to UTF-8.
 */
#include "linux/account_command.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "common/keyfile/key_file.h"
#include "common/keyfile/scrambler.h"
#include "gui/data/account_editor.h"
#include "gui/data/cp1252.h"
#include "gui/data/domain_name.h"
#include "gui/data/editor_screen.h"
#include "gui/data/ini_store.h"
#include "gui/data/list_guard.h"

namespace {

constexpr size_t kMaxCredential = 60;  // what the window's edit fields take
// This is the capacity handed to GetValue; the buffers below are each one byte larger than it.
constexpr size_t kDataCapacity = 2047;
constexpr size_t kIdCapacity = 256;

// Ends every success message of add and delete; it names the reload command of the service.
const char kReloadAdvice[] =
    "Damit die \xC3\x84nderung wirksam wird: systemctl reload vorlanek-updater";

// The editor's window, as the command line fills it: the typed fields, the answer "Ja" to
// every question, and the messages it would have shown.
class CommandLineScreen : public EditorScreen {
  public:
    // A control that was never set reads as an empty string, because the map's operator[] inserts
    // one.
    std::string Text(EditorControl control) override { return texts_[control]; }
    void SetText(EditorControl control, const std::string& text) override {
        texts_[control] = text;
    }
    void EnableButton(EditorButton, bool) override {}
    void ShowPanel1() override {}
    void SetListRedraw(bool) override {}
    // The account list is a plain vector, so the editor's list operations work on positions in
    // items_.
    int ItemCount() override { return static_cast<int>(items_.size()); }
    AccountItem Item(int index) override { return items_[static_cast<size_t>(index)]; }
    void AddItem(const AccountItem& item) override { items_.push_back(item); }
    void SetItemImage(int index, int image) override {
        items_[static_cast<size_t>(index)].imageIndex = image;
    }
    void SetItemStatus(int index, const std::string& status) override {
        items_[static_cast<size_t>(index)].status = status;
    }
    void DeleteItem(int index) override { items_.erase(items_.begin() + index); }
    void DeleteAllItems() override { items_.clear(); }
    // Reports that no row is selected, so the editor always works without a selection.
    int SelectedItem() override { return -1; }
    void ClearSelection() override {}
    // Keeps only the last notice. It counts as an error only when its caption equals kTextError,
    // which lets AddAccount tell a refusal from other notices.
    void Notice(const char* text, const char* caption) override {
        notice_ = text != nullptr ? text : "";
        error_ = caption != nullptr && std::strcmp(caption, kTextError) == 0;
    }
    // Every question is answered yes. Whether one was asked at all lets AddAccount report the
    // account as replaced rather than saved.
    bool Question(const char*) override {
        asked_ = true;
        return true;
    }

    const std::string& LastNotice() const { return notice_; }
    bool NoticeWasError() const { return error_; }
    bool Asked() const { return asked_; }

  private:
    std::map<EditorControl, std::string> texts_;
    std::vector<AccountItem> items_;
    std::string notice_;
    bool error_ = false;
    bool asked_ = false;
};

// Every refusal of the three commands: exit code 1, the text meant for standard error, and no
// output.
CommandResult Failure(const std::string& text) {
    CommandResult result;
    result.exitCode = 1;
    result.error = text;
    return result;
}

// Builds a path in the data folder with forward slashes, for messages. Trailing slashes are
// dropped but a lone "/" is kept, so "/opt/x//" gives "/opt/x/data/key.crt".
std::string Native(const std::string& installDir, const char* file) {
    std::string dir = installDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + "/data/" + file;
}

// One field of the command line in code page 1252; false with the reason in *error.
bool ToCp1252(const std::string& utf8, const char* field, std::string* out, std::string* error) {
    // An empty bad means the text itself was not valid UTF-8. Otherwise bad holds the character
    // code page 1252 cannot hold, and the message quotes it.
    std::string bad;
    if (Utf8ToCp1252(utf8, out, &bad)) return true;
    if (bad.empty())
        *error = std::string(field) + " ist kein g\xC3\xBCltiger UTF-8-Text";
    else
        *error = std::string(field) + ": das Zeichen \xE2\x80\x9E" + bad +
                 "\xE2\x80\x9C gibt es in der Codepage 1252 von prog.ini nicht";
    return false;
}

// In code page 1252 each character is one byte, so the byte count is the character count that the
// 60-character limit applies to.
size_t Characters(const std::string& cp1252) { return cp1252.size(); }

// The key and the store; an empty result means both are ready.
std::string Open(const std::string& installDir, IniStore* store) {
    // The key is checked before prog.ini, so a missing key is reported even when prog.ini is
    // missing too.
    if (!LoadKeyFile(installDir.c_str(), KeyFileReader::kConfigurationProgram))
        return Native(installDir, "key.crt") +
               " fehlt oder ist besch\xC3\xA4"
               "digt (ein neuer: vorlanek-updater keygen)";
    if (!store->Load(installDir.c_str()))
        return Native(installDir, "prog.ini") + " fehlt, ist leer oder nicht lesbar";
    return std::string();
}

std::string DisplayName(const std::string& section) {
    // Strips the "+" of an IPv6 section and shows the display form of the name when it fits the
    // buffer and the conversion gives a result; otherwise the name is shown as stored. The section
    // must not be empty.
    std::string name = section[0] == '+' ? section.substr(1) : section;
    char display[kMaxDomainName + 1];
    if (name.size() <= kMaxDomainName &&
        ConvertDomainName(name.c_str(), display, sizeof(display), NameForm::kDisplay) > 0)
        name = display;
    return Cp1252ToUtf8(name);
}

// Code points of a UTF-8 text, for the columns of the list.
size_t Width(const std::string& utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). A two-byte character
    // such as "ä" therefore counts 1, so the columns line up by characters.
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

CommandResult AddAccount(const std::string& installDir, const AccountInput& input) {
    std::string domain, user, password, ifname, error;
    // Fields are converted in this order, and the first one that fails supplies the error. The
    // length checks below run on the converted text.
    if (!ToCp1252(input.domain, "Der Domainname", &domain, &error) ||
        !ToCp1252(input.user, "Der Benutzername", &user, &error) ||
        !ToCp1252(input.password, "Das Passwort", &password, &error) ||
        !ToCp1252(input.ifname, "Die Schnittstelle", &ifname, &error))
        return Failure(error);
    // The window's fields take no more; the command line refuses rather than cut.
    if (Characters(user) > kMaxCredential)
        return Failure("Der Benutzername ist l\xC3\xA4nger als 60 Zeichen");
    if (Characters(password) > kMaxCredential)
        return Failure("Das Passwort ist l\xC3\xA4nger als 60 Zeichen");
    // An IPv6 account needs the interface whose address it publishes; the message is the editor's
    // own text.
    if (input.ipv6 && ifname.empty()) return Failure(Cp1252ToUtf8(kTextNoAdapterId));

    IniStore store;
    // All input errors above are reported before the key and prog.ini are even read.
    const std::string opened = Open(installDir, &store);
    if (!opened.empty()) return Failure(opened);

    // The editor reads the account from these controls as it would from the window: domain, user
    // and password in the three edits, "IPV4" or "IPV6" in the combo box, and the interface in the
    // static text, left empty for IPv4.
    CommandLineScreen screen;
    screen.SetText(EditorControl::kEdit1, domain);
    screen.SetText(EditorControl::kEdit2, user);
    screen.SetText(EditorControl::kEdit3, password);
    screen.SetText(EditorControl::kComboBox1, input.ipv6 ? "IPV6" : "IPV4");
    screen.SetText(EditorControl::kStaticText4, input.ipv6 ? ifname : "");
    // The guard is owned here and outlives the editor, which only gets its raw pointer.
    std::unique_ptr<ListGuardEvent> guard = CreateListGuardEvent();
    AccountEditor editor(&store, &screen, guard.get(), nullptr);
    if (!editor.SaveAccount()) {
        if (screen.NoticeWasError()) return Failure(Cp1252ToUtf8(screen.LastNotice()));
        // The editor stops without a word where the window's fields are empty.
        std::string typed = domain;
        // Blanks are removed before the checks, so a field of nothing but blanks counts as empty.
        // The domain is trimmed on a copy, user and password in place.
        RemoveBlanks(&typed);
        RemoveBlanks(&user);
        RemoveBlanks(&password);
        if (typed.empty()) return Failure("Der Domainname fehlt");
        if (user.empty()) return Failure("Der Benutzername fehlt");
        if (password.empty()) return Failure("Das Passwort fehlt");
        // When there is neither an error notice nor an empty field, the generic not-saved text is
        // all that can be said.
        return Failure(Cp1252ToUtf8(kTextNotSaved));
    }

    // Rebuilds the section name only to name the account in the message: "+" for IPv6, followed by
    // the ASCII form of the trimmed domain.
    RemoveBlanks(&domain);
    char ascii[kMaxDomainName + 1];
    const size_t length = ConvertDomainName(domain.c_str(), ascii, sizeof(ascii), NameForm::kAscii);
    const std::string section =
        (input.ipv6 ? "+" : "") + std::string(ascii, length > 0 ? length : 0);
    CommandResult result;
    result.output = "Das Konto " + DisplayName(section) + (input.ipv6 ? " (IPv6)" : " (IPv4)") +
                    (screen.Asked() ? " wurde ersetzt. " : " wurde gespeichert. ") + kReloadAdvice +
                    "\n";
    return result;
}

CommandResult ListAccounts(const std::string& installDir) {
    IniStore store;
    const std::string opened = Open(installDir, &store);
    if (!opened.empty()) return Failure(opened);

    struct Row {
        std::string name, family, user, ifname;
    };
    std::vector<Row> rows;
    // Skips sections with no name, comment sections starting with "#", and sections without keys,
    // so only accounts are listed.
    for (const IniSection& section : store.Sections()) {
        if (section.name.empty() || section.name[0] == '#' || section.keys.empty()) continue;
        Row row;
        row.name = DisplayName(section.name);
        char id[kIdCapacity + 1];
        // A returned length of 0 is treated as no id.
        const size_t idLength = store.GetValue(section.name.c_str(), "id", id, kIdCapacity);
        // The older form of an IPv6 account has no "+" but an "id", as the service reads it.
        row.family = section.name[0] == '+' || idLength > 0 ? "IPv6" : "IPv4";
        if (idLength > 0) row.ifname = Cp1252ToUtf8(id);
        char data[kDataCapacity + 1];
        row.user = "(unlesbar)";
        // Only the part before the first colon of the unscrambled data is shown. When there is no
        // data, unscrambling gives null, or no colon is found, the user stays "(unlesbar)".
        if (store.GetValue(section.name.c_str(), "data", data, kDataCapacity) > 0) {
            Scrambler scrambler;
            ScramblerSeed(&scrambler);
            const char* plain =
                Unscramble(&scrambler, data, kUnscrambleCapacityConfigurationProgram);
            const char* colon = plain != nullptr ? std::strchr(plain, ':') : nullptr;
            if (colon != nullptr) row.user = Cp1252ToUtf8(std::string(plain, colon));
        }
        rows.push_back(row);
    }

    // Column widths come from the longest name and the longest user, in characters. With names of
    // 4 and 5 characters, the shorter one is followed by 5 - 4 + 2 = 3 spaces and the longer by 2.
    size_t nameWidth = 0;
    size_t userWidth = 0;
    for (const Row& row : rows) {
        nameWidth = std::max(nameWidth, Width(row.name));
        userWidth = std::max(userWidth, Width(row.user));
    }
    CommandResult result;
    for (const Row& row : rows) {
        std::string line = row.name + std::string(nameWidth - Width(row.name) + 2, ' ') +
                           row.family + "  " + row.user;
        // The interface column is added only to rows that have one, padded after the user in the
        // same way.
        if (!row.ifname.empty())
            line += std::string(userWidth - Width(row.user) + 2, ' ') + row.ifname;
        result.output += line + "\n";
    }
    return result;
}

CommandResult DeleteAccount(const std::string& installDir, const std::string& domain, bool ipv6) {
    std::string name, error;
    // The domain is checked and converted before anything is opened. An empty name, or one longer
    // than kMaxDomainName, skips the converter and, like a rejected name, gives length 0 and the
    // bad-domain text.
    if (!ToCp1252(domain, "Der Domainname", &name, &error)) return Failure(error);
    RemoveBlanks(&name);
    char ascii[kMaxDomainName + 1];
    const size_t length =
        name.empty() || name.size() > kMaxDomainName
            ? 0
            : ConvertDomainName(name.c_str(), ascii, sizeof(ascii), NameForm::kAscii);
    if (length == 0) return Failure(Cp1252ToUtf8(kTextBadDomain));

    IniStore store;
    const std::string opened = Open(installDir, &store);
    if (!opened.empty()) return Failure(opened);
    // Uses the same section naming as AddAccount, where "+" marks IPv6.
    const std::string section = (ipv6 ? "+" : "") + std::string(ascii, length);
    const std::string shown = DisplayName(section) + (ipv6 ? " (IPv6)" : " (IPv4)");
    // A section that exists but has no keys counts as no account, matching the filter of
    // ListAccounts.
    if (!store.SectionHasKeys(section.c_str())) return Failure("Es gibt kein Konto " + shown);
    if (!store.DeleteSection(section.c_str(), true)) return Failure(Cp1252ToUtf8(kTextNotSaved));
    CommandResult result;
    result.output = "Das Konto " + shown + " wurde gel\xC3\xB6scht. " + kReloadAdvice + "\n";
    return result;
}
