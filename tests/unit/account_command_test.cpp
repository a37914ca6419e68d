/*
 * Tests the command-line account functions AddAccount, ListAccounts and DeleteAccount against a
 * temporary installation that holds a freshly made key file and a small prog.ini. Results are
 * checked through the exit code, the output and error texts, and the files themselves. An IniStore
 * reads the stored sections, and the service's Unscrambler turns the stored data back into plain
 * credentials. Every refused input must leave prog.ini byte for byte as it was.
 */
#include "linux/account_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/keyfile/key_file.h"
#include "common/keyfile/key_maker.h"
#include "common/keyfile/scrambler.h"
#include "gui/data/ini_store.h"
#include "temp_dir.h"

namespace {

const std::string kIni =
    "[#ipserver]\r\nserver1=ip.example.net/\r\n\r\n[#updateserver]\r\nssl=12\r\n\r\n";

class AccountCommandTest : public ::testing::Test {
  protected:
    // The key table is cleared before a new key file is made here and again in TearDown, so each
    // test starts from an empty table.
    void SetUp() override {
        ClearKeyTable();
        ASSERT_EQ(MakeKeyFile(dir_.Path().c_str(), &SystemRandom()), NewKeyResult::kWritten);
        dir_.Put("data/prog.ini", kIni);
    }
    void TearDown() override { ClearKeyTable(); }

    CommandResult Add(const std::string& domain, const std::string& user,
                      const std::string& password, const std::string& ifname = "") {
        AccountInput input;
        input.domain = domain;
        input.user = user;
        input.password = password;
        // An interface name makes the account IPv6. An empty one makes it IPv4.
        input.ipv6 = !ifname.empty();
        input.ifname = ifname;
        return AddAccount(dir_.Path(), input);
    }

    IniStore Store() {
        IniStore store;
        EXPECT_TRUE(store.Load(dir_.Path().c_str()));
        return store;
    }

    // The plain credentials of a section, as the service unscrambles them.
    std::string Credentials(const char* section) {
        char data[2048];
        // GetValue returns the length read, and 0 yields "(none)". One byte of the buffer is kept
        // back from the length passed in.
        if (Store().GetValue(section, "data", data, sizeof(data) - 1) == 0) return "(none)";
        Scrambler scrambler;
        ScramblerSeed(&scrambler);
        const char* plain = Unscramble(&scrambler, data, kUnscrambleCapacityService);
        return plain != nullptr ? plain : "(unreadable)";
    }

    TempDir dir_;
};

TEST_F(AccountCommandTest, StoresAsTheWindowDoes) {
    CommandResult r = Add("home.example.org", "hans", "geheim");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.output,
              "Das Konto home.example.org (IPv4) wurde gespeichert. Damit die \xC3\x84nderung "
              "wirksam wird: systemctl reload vorlanek-updater\n");
    // The credentials are stored scrambled as "user:password", and unscrambling gives back
    // "hans:geheim".
    EXPECT_EQ(Credentials("home.example.org"), "hans:geheim");
    EXPECT_FALSE(Store().HasKey("home.example.org", "id"));

    // Umlauts: the xn-- form; blanks go as in the window; IPv6 under "+" with its interface.
    r = Add("M\xC3\xBCller.example.org", "j\xC3\xB6rg", "pass wort", "eth0");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.output.rfind("Das Konto m\xC3\xBCller.example.org (IPv6) wurde gespeichert.", 0),
              0u);
    char id[64];
    // The name becomes its xn-- form under a "+" section for IPv6. The interface name "eth0" is
    // stored as its id, 4 characters long.
    EXPECT_EQ(Store().GetValue("+xn--mller-kva.example.org", "id", id, 63), 4u);
    EXPECT_STREQ(id, "eth0");
    // The umlaut is stored as the single codepage 1252 byte 0xF6, and the blank in the password is
    // dropped.
    EXPECT_EQ(Credentials("+xn--mller-kva.example.org"), "j\xF6rg:passwort");
    EXPECT_FALSE(Store().SectionHasKeys("xn--mller-kva.example.org"));

    // The same name again replaces the account (the window's question, answered "Ja").
    r = Add("home.example.org", "hans", "neu");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_NE(r.output.find("wurde ersetzt"), std::string::npos);
    EXPECT_EQ(Credentials("home.example.org"), "hans:neu");

    // Everything else in prog.ini stays; a backup is made.
    EXPECT_TRUE(Store().HasKey("#updateserver", "ssl"));
    // After the last write the backup equals the current file.
    EXPECT_EQ(ReadFileBytes(dir_.Path() + "/data/prog.ini"),
              ReadFileBytes(dir_.Path() + "/data/prog.ini.bak"));
}

TEST_F(AccountCommandTest, RefusesWhatTheWindowRefuses) {
    struct Row {
        std::string domain, user, password, ifname;
        const char* error;
    };
    // 61 characters is one over the 60-character limit for user and password.
    const std::string sixtyOne(61, 'u');
    const std::vector<Row> rows = {
        {"nodot", "u", "p", "", "Der Domain / Subdomain Name ist Fehlerhaft !"},
        {"a..example.org", "u", "p", "", "Der Domain / Subdomain Name ist Fehlerhaft !"},
        {std::string(64, 'a') + ".example.org", "u", "p", "",
         "Der Domain / Subdomain Name ist Fehlerhaft !"},
        {"h.example.org", "u", "p", "", nullptr},  // the one that goes through
        {"", "u", "p", "", "Der Domainname fehlt"},
        {" ", "u", "p", "", "Der Domain / Subdomain Name ist Fehlerhaft !"},
        {"h.example.org", "  ", "p", "", "Der Benutzername fehlt"},
        {"h.example.org", "a:b", "p", "",
         "Der Benutzername darf keinen Doppelpunkt ( : ) enthalten !"},
        {"h.example.org", "u", "", "", "Das Passwort fehlt"},
        {"h.example.org", "u", "\t", "", "Das Passwort fehlt"},
        {"h.example.org", sixtyOne, "p", "", "Der Benutzername ist l\xC3\xA4nger als 60 Zeichen"},
        {"h.example.org", "u", sixtyOne, "", "Das Passwort ist l\xC3\xA4nger als 60 Zeichen"},
        {"h.example.org", "u\xE2\x9C\x93", "p", "",
         "Der Benutzername: das Zeichen \xE2\x80\x9E\xE2\x9C\x93\xE2\x80\x9C gibt es in der "
         "Codepage 1252 von prog.ini nicht"},
        {"h.example.org", "u", "p\xC3", "", "Das Passwort ist kein g\xC3\xBCltiger UTF-8-Text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.domain + " / " + row.user + " / " + row.password);
        const std::string before = ReadFileBytes(dir_.Path() + "/data/prog.ini");
        const CommandResult r = Add(row.domain, row.user, row.password, row.ifname);
        // The one valid row is stored and skips the checks below. Later rows reuse its name, but
        // each is refused before anything is written.
        if (row.error == nullptr) {
            EXPECT_EQ(r.exitCode, 0) << r.error;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.error, row.error);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(ReadFileBytes(dir_.Path() + "/data/prog.ini"), before);
    }
}

TEST_F(AccountCommandTest, NeedsTheKeyAndTheSettings) {
    ClearKeyTable();
    // The key table was cleared first, so the deleted key.crt file is what gets checked.
    ASSERT_EQ(unlink((dir_.Path() + "/data/key.crt").c_str()), 0);
    CommandResult r = Add("h.example.org", "u", "p");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.error, dir_.Path() + "/data/key.crt fehlt oder ist besch\xC3\xA4" "digt (ein "
                                     "neuer: vorlanek-updater keygen)");
    ASSERT_EQ(MakeKeyFile(dir_.Path().c_str(), &SystemRandom()), NewKeyResult::kWritten);
    ASSERT_EQ(unlink((dir_.Path() + "/data/prog.ini").c_str()), 0);
    r = Add("h.example.org", "u", "p");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.error, dir_.Path() + "/data/prog.ini fehlt, ist leer oder nicht lesbar");
    struct stat info;
    // The refused add does not create a new prog.ini.
    EXPECT_NE(stat((dir_.Path() + "/data/prog.ini").c_str(), &info), 0);
}

TEST_F(AccountCommandTest, ListsNameFamilyAndUserButNeverThePassword) {
    ASSERT_EQ(Add("b.example.org", "bert", "secret1").exitCode, 0);
    ASSERT_EQ(Add("M\xC3\xBCller.example.org", "anna", "secret2", "eth0").exitCode, 0);
    ASSERT_EQ(Add("b.example.org", "bert6", "secret3", "wlan0").exitCode, 0);
    const CommandResult r = ListAccounts(dir_.Path());
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // In the store's order, as the window's list: "+" ignored, the later of two equal first.
    EXPECT_EQ(r.output,
              "b.example.org       IPv6  bert6  wlan0\n"
              "b.example.org       IPv4  bert\n"
              "m\xC3\xBCller.example.org  IPv6  anna   eth0\n");
    EXPECT_EQ(r.output.find("secret"), std::string::npos);
    // A folder that does not exist gives exit code 1.
    EXPECT_EQ(ListAccounts(dir_.Path() + "/nothing").exitCode, 1);
}

TEST_F(AccountCommandTest, DeletesOneAccount) {
    ASSERT_EQ(Add("h.example.org", "u", "p").exitCode, 0);
    ASSERT_EQ(Add("h.example.org", "u", "p", "eth0").exitCode, 0);

    // true picks the IPv6 account in the "+" section, and the IPv4 section stays.
    CommandResult r = DeleteAccount(dir_.Path(), "h.example.org", true);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.output.rfind("Das Konto h.example.org (IPv6) wurde gel\xC3\xB6scht.", 0), 0u);
    EXPECT_FALSE(Store().SectionHasKeys("+h.example.org"));
    EXPECT_TRUE(Store().SectionHasKeys("h.example.org"));

    r = DeleteAccount(dir_.Path(), "h.example.org", true);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.error, "Es gibt kein Konto h.example.org (IPv6)");
    r = DeleteAccount(dir_.Path(), "M\xC3\xBCller.example.org", false);
    EXPECT_EQ(r.error, "Es gibt kein Konto m\xC3\xBCller.example.org (IPv4)");
    // An empty name fails the name check before any lookup.
    r = DeleteAccount(dir_.Path(), "", false);
    EXPECT_EQ(r.error, "Der Domain / Subdomain Name ist Fehlerhaft !");
    r = DeleteAccount(dir_.Path(), "h.example.org", false);
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_FALSE(Store().SectionHasKeys("h.example.org"));
}

}  // namespace
