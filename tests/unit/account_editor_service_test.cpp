// Accounts stored by the configuration program's editor, read back by the service's reader with
// the same key file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/keyfile/key_file.h"
#include "fakes/fake_editor_screen.h"
#include "gui/data/account_editor.h"
#include "gui/data/ini_store.h"
#include "gui/data/list_guard.h"
#include "service/config/settings.h"
#include "temp_dir.h"

namespace {

// A key file of four lines of 80 digits: 160 different bytes.
std::string KeyFile() {
    // Each byte i*7+3 is cut to 8 bits and written as two hex digits, high nibble first. For
    // example, i=0 gives 3, written "03", and i=39 gives 276, cut to 20, written "14". Multiplying
    // by the odd 7 keeps all 160 values distinct.
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "<key>\r\n";
    for (int i = 0; i < 160; ++i) {
        const unsigned char b = static_cast<unsigned char>(i * 7 + 3);
        text += kHex[b >> 4];
        text += kHex[b & 15];
        // A CR LF after every 40th byte ends each line at 80 digits, so the 160 bytes make four
        // lines.
        if (i % 40 == 39) text += "\r\n";
    }
    return text;
}

TEST(AccountEditorAndService, TheServiceReadsWhatTheEditorStores) {
    TempDir dir;
    dir.Put("data/key.crt", KeyFile());
    dir.Put("data/prog.ini", "[#ipserver]\r\nip1=checkip.example.net/\r\n\r\n");
    // The key table is global, so it is emptied before the configuration program's reader fills it
    // for the editor's saves.
    ClearKeyTable();
    ASSERT_TRUE(LoadKeyFile(dir.Path().c_str(), KeyFileReader::kConfigurationProgram));

    IniStore store;
    ASSERT_TRUE(store.Load(dir.Path().c_str()));
    FakeEditorScreen screen;
    std::unique_ptr<ListGuardEvent> guard = CreateListGuardEvent();
    std::atomic<bool> shuttingDown{false};
    AccountEditor editor(&store, &screen, guard.get(), &shuttingDown);

    struct Typed {
        const char* domain;
        const char* user;
        const char* password;
        const char* family;
        const char* adapterId;
    };
    // The rows cover a plain IPv4 name, an IPv6 account with an adapter identifier and a colon in
    // its password, non-ASCII bytes in a name and a password, and fields padded with blanks, tabs
    // and CR LF.
    const Typed typed[] = {
        {"home.example.org", "alice", "secret", "IPV4", ""},
        {"v6.example.org", "bob", "pa:ss", "IPV6", "{4D36E972-E325-11CE-BFC1-08002BE10318}"},
        {"M\xFCnchen.example.de", "carl", "\xE4\xF6\xFC", "IPV4", ""},
        {" spaced . example . net ", " d a v e ", "\tp w \r\n", "IPV4", ""},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.domain);
        screen.SetText(EditorControl::kEdit1, t.domain);
        screen.SetText(EditorControl::kEdit2, t.user);
        screen.SetText(EditorControl::kEdit3, t.password);
        screen.SetText(EditorControl::kComboBox1, t.family);
        screen.SetText(EditorControl::kStaticText4, t.adapterId);
        EXPECT_TRUE(editor.SaveAccount());
    }

    // The service reads the key file its own way.
    ClearKeyTable();
    ASSERT_TRUE(LoadKeyFile(dir.Path().c_str(), KeyFileReader::kService));
    ServiceSettings settings;
    ASSERT_EQ(LoadIniData(dir.Path().c_str(), &settings), kIniOk);
    ClearKeyTable();

    std::vector<std::string> got;
    // Each account is flattened to one string, so a single comparison checks all six fields.
    for (const Account& a : settings.accounts)
        got.push_back(a.domain + "|" + a.key + "|" + std::to_string(a.family) + "|" + a.adapterId +
                      "|" + a.user + "|" + a.password);
    // Blanks are gone from every field, and the IPv6 key carries a leading plus. The non-ASCII
    // name comes back in its xn-- form while the password bytes pass unchanged. The rows follow
    // the service's order, not the typed order.
    const std::vector<std::string> expected = {
        "home.example.org|home.example.org|2||alice|secret",
        "spaced.example.net|spaced.example.net|2||dave|pw",
        "v6.example.org|+v6.example.org|23|{4D36E972-E325-11CE-BFC1-08002BE10318}|bob|pa:ss",
        "xn--mnchen-3ya.example.de|xn--mnchen-3ya.example.de|2||carl|\xE4\xF6\xFC",
    };
    EXPECT_EQ(got, expected);
    // The [#ipserver] section written at the start is read as the one IP server, next to the
    // accounts.
    ASSERT_EQ(settings.ipServers.size(), 1u);
}

}  // namespace
