/*
 * Tests of AccountEditor, driven through a fake screen that records message boxes, answers queued
 * questions and runs a callback on each edit change. The fixture fills the global key table with a
 * fixed pattern, writes a base prog.ini into a temporary directory, loads it into a store and
 * fills the account list. Helpers type into the five editor controls and read the file back
 * through a fresh store, unscrambling account data into "user:password". The store writes through
 * a FailingIniFile, which lets a test make one chosen file step fail.
 */
#include "gui/data/account_editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/keyfile/key_file.h"
#include "common/keyfile/scrambler.h"
#include "fakes/failing_ini_file.h"
#include "fakes/fake_editor_screen.h"
#include "gui/data/domain_name.h"
#include "gui/data/ini_notices.h"
#include "gui/data/ini_store.h"
#include "gui/data/list_guard.h"
#include "temp_dir.h"

namespace {

// Every fixture starts from this one section, so the file checks below can compare against it with
// new sections appended.
const std::string kBaseIni = "[#ipserver]\r\nip1=checkip.example.net/\r\n\r\n";

// Builds data values in the scrambled form StoredPlain reads back, for sections written into the
// file by hand. A null result becomes an empty string.
std::string Scrambled(const std::string& plain) {
    Scrambler scrambler;
    ScramblerSeed(&scrambler);
    const char* text = Scramble(&scrambler, plain.data(), static_cast<int>(plain.size()));
    return text != nullptr ? text : "";
}

// A guard someone else holds for ever; it never really waits.
class TakenGuard : public ListGuardEvent {
  public:
    // Counts each attempt and always refuses, so a test can count how often the editor retries.
    bool Take(uint32_t) override {
        ++attempts;
        return false;
    }
    // Take never succeeds, so any call here means the editor released a guard it never held.
    void Give() override { ADD_FAILURE() << "given back without being taken"; }
    int attempts = 0;
};

class AccountEditorTest : public ::testing::Test {
  protected:
    // Wiring edit changes to CheckEditorFields lets the Save and Delete buttons follow typing, as
    // the button test checks. Each key table byte is 255 - 2i cut to 8 bits: 255, 253, and so on,
    // wrapping from i=128 on.
    void SetUp() override {
        // As the window does on every change of the three edits.
        screen_.onEditChange = [this] { CheckEditorFields(&screen_); };
        for (size_t i = 0; i < kKeyTableSize; ++i)
            KeyTable[i] = static_cast<unsigned char>(255 - i * 2);
        Start(kBaseIni);
    }
    // The table is global; clearing it keeps it from leaking into other tests.
    void TearDown() override { ClearKeyTable(); }

    // Puts prog.ini in place, loads it and fills the list, as the program's start does.
    void Start(const std::string& ini) {
        // Put replaces the whole file, and Load re-reads it, so a test can start over from its own
        // ini.
        dir_.Put("data/prog.ini", ini);
        ASSERT_TRUE(store_.Load(dir_.Path().c_str()));
        editor_.RefreshAccountList();
    }

    // The adapter identifier goes into kStaticText4. Setting each of the three edits fires
    // onEditChange.
    void Type(const std::string& domain, const std::string& user, const std::string& password,
              const std::string& family = "IPV4", const std::string& adapterId = "") {
        screen_.SetText(EditorControl::kEdit1, domain);
        screen_.SetText(EditorControl::kEdit2, user);
        screen_.SetText(EditorControl::kEdit3, password);
        screen_.SetText(EditorControl::kComboBox1, family);
        screen_.SetText(EditorControl::kStaticText4, adapterId);
    }

    // Raw bytes, so comparisons see the exact CR LF layout and section order.
    std::string Ini() const { return ReadFileBytes(dir_.Path() + "/data/prog.ini"); }

    // What the file holds for a section's key, read back by a fresh store.
    std::string Stored(const std::string& section, const std::string& key) const {
        // A fresh store shows what reached the file rather than what the editor's store holds.
        // Tests take an empty result to mean the section or key is absent.
        IniStore fresh;
        EXPECT_TRUE(fresh.Load(dir_.Path().c_str()));
        char value[2048];
        fresh.GetValue(section.c_str(), key.c_str(), value, sizeof(value) - 1);
        return value;
    }
    std::string StoredPlain(const std::string& section) const {
        Scrambler scrambler;
        const char* plain = Unscramble(&scrambler, Stored(section, "data").c_str(),
                                       kUnscrambleCapacityConfigurationProgram);
        return plain != nullptr ? plain : "<none>";
    }

    // The messages shown so far as "caption|text" (questions with a "?" in front), then none.
    std::vector<std::string> TakeMessages() {
        // Clearing the record means each check sees only the messages since the previous call.
        std::vector<std::string> out;
        for (const FakeEditorScreen::Message& m : screen_.messages)
            out.push_back((m.question ? "?" : "") + m.caption + "|" + m.text);
        screen_.messages.clear();
        return out;
    }

    // Keys come in screen order, and IPv6 keys carry the leading plus.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const AccountItem& item : screen_.items) keys.push_back(item.key);
        return keys;
    }

    int IndexOf(const std::string& key) const {
        for (size_t i = 0; i < screen_.items.size(); ++i)
            if (screen_.items[i].key == key) return static_cast<int>(i);
        return -1;
    }

    // A right button click with an item selected loads that account. The assertion stops the test
    // if the key is not listed.
    void RightClick(const std::string& key) {
        screen_.selected = IndexOf(key);
        ASSERT_GE(screen_.selected, 0) << key;
        editor_.OnListViewMouseDown(false, true);
    }

    bool Save(const std::string& domain, const std::string& user, const std::string& password,
              const std::string& family = "IPV4", const std::string& adapterId = "") {
        Type(domain, user, password, family, adapterId);
        return editor_.SaveAccount();
    }

    // Members are built in declaration order: files_ before the store that writes through it, and
    // editor_ last because it takes pointers to the store, screen, guard and flag.
    TempDir dir_;
    FailingIniFile files_;
    IniStore store_{&files_};
    FakeEditorScreen screen_;
    std::unique_ptr<ListGuardEvent> guard_ = CreateListGuardEvent();
    std::atomic<bool> shuttingDown_{false};
    AccountEditor editor_{&store_, &screen_, guard_.get(), &shuttingDown_};
};

// Messages are recorded as caption|text, and errors use kTextError as their caption.
const std::string kError = std::string(kTextError) + "|";

TEST_F(AccountEditorTest, SavesAnAccountWithoutItsBlanks) {
    // Blanks, tabs and the CR LF are removed from the name, the user and the password alike.
    ASSERT_TRUE(Save(" my . exam ple\t.org ", " us er ", "pa ss\r\n"));
    // The scrambled text is taken from the file rather than predicted; the next line checks its
    // placement and the line after its content.
    const std::string data = Stored("my.example.org", "data");
    EXPECT_EQ(Ini(), kBaseIni + "[my.example.org]\r\ndata=" + data + "\r\n\r\n");
    EXPECT_EQ(StoredPlain("my.example.org"), "user:pass");

    ASSERT_EQ(screen_.items.size(), 1u);
    const AccountItem& item = screen_.items[0];
    EXPECT_EQ(item.caption, "my.example.org");
    EXPECT_EQ(item.key, "my.example.org");
    // A new item has no status yet, so it shows the no-information image and text.
    EXPECT_EQ(item.imageIndex, kImageNoInformation);
    EXPECT_EQ(item.status, kTextNoInformation);
    EXPECT_TRUE(screen_.redrawOn);

    EXPECT_EQ(TakeMessages(), std::vector<std::string>{std::string("|") + kTextSaved});
    // After a save the editor is emptied and both buttons are disabled.
    EXPECT_EQ(screen_.Text(EditorControl::kEdit1), "");
    EXPECT_EQ(screen_.Text(EditorControl::kEdit2), "");
    EXPECT_EQ(screen_.Text(EditorControl::kEdit3), "");
    EXPECT_FALSE(screen_.saveEnabled);
    EXPECT_FALSE(screen_.deleteEnabled);
    EXPECT_TRUE(screen_.panel1Shown);
}

TEST_F(AccountEditorTest, RefusedSavesLeaveTheFileAlone) {
    const std::string bad = kError + kTextBadDomain;
    const std::string noId = kError + kTextNoAdapterId;
    struct Row {
        const char* name;
        std::string domain, user, password, family, adapterId;
        std::vector<std::string> messages;
    };
    // An empty or blank-only user or password, or an empty name, is refused without any message. A
    // blank-only name shows the bad-domain error, and an IPv6 account without an adapter shows its
    // own error.
    const std::vector<Row> rows = {
        {"no dot", "example", "u", "p", "IPV4", "", {bad}},
        {"ten dots", "a.b.c.d.e.f.g.h.i.j.kl", "u", "p", "IPV4", "", {bad}},
        {"label of 64", std::string(64, 'a') + ".de", "u", "p", "IPV4", "", {bad}},
        {"top-level of one letter", "example.d", "u", "p", "IPV4", "", {bad}},
        {"top-level with a digit", "example.d1", "u", "p", "IPV4", "", {bad}},
        {"label begins with a hyphen", "-a.example.org", "u", "p", "IPV4", "", {bad}},
        {"label ends with a hyphen", "a-.example.org", "u", "p", "IPV4", "", {bad}},
        {"hyphens third and fourth", "ab--c.example.org", "u", "p", "IPV4", "", {bad}},
        {"trailing dot", "example.org.", "u", "p", "IPV4", "", {bad}},
        {"umlaut in the top-level name", "example.b\xE4r", "u", "p", "IPV4", "", {bad}},
        {"only blanks as name", "  \t", "u", "p", "IPV4", "", {bad}},
        {"empty name", "", "u", "p", "IPV4", "", {}},
        {"empty user", "example.org", "", "p", "IPV4", "", {}},
        {"empty password", "example.org", "u", "", "IPV4", "", {}},
        {"only blanks as user", "example.org", "   ", "p", "IPV4", "", {}},
        {"only blanks as password", "example.org", "u", " \t ", "IPV4", "", {}},
        {"IPv6 without adapter", "example.org", "u", "p", "IPV6", "", {noId}},
        {"a colon in the user name",
         "example.org",
         "a:b",
         "pw",
         "IPV4",
         "",
         {kError + kTextColonInUser}},
    };
    const std::string before = Ini();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(Save(row.domain, row.user, row.password, row.family, row.adapterId));
        EXPECT_EQ(TakeMessages(), row.messages);
        EXPECT_EQ(Ini(), before);
        // Only the base [#ipserver] section stays in the store.
        EXPECT_EQ(store_.Sections().size(), 1u);
        EXPECT_EQ(screen_.Text(EditorControl::kEdit1), row.domain) << "the editor keeps its texts";
    }
}

TEST_F(AccountEditorTest, AColonIsKeptInThePasswordAndTheSplitStaysAtTheFirst) {
    // The stored text joins user and password with one colon, and loading splits at the first one.
    // A colon is allowed in the password, while the previous test refuses one in the user.
    ASSERT_TRUE(Save("example.org", "a", "b:pw"));
    EXPECT_EQ(StoredPlain("example.org"), "a:b:pw");
    RightClick("example.org");
    EXPECT_EQ(screen_.Text(EditorControl::kEdit2), "a");
    EXPECT_EQ(screen_.Text(EditorControl::kEdit3), "b:pw");
}

// Both the save and the delete keep sections written into the file while the editor's store still
// held the older contents, and the list is rebuilt from the file.
TEST_F(AccountEditorTest, AHandEditMadeWhileTheWindowIsOpenSurvivesSaveAndDelete) {
    ASSERT_TRUE(Save("home.example.org", "a", "1"));
    screen_.SetItemStatus(0, "200 - ok");
    TakeMessages();
    // As the help explains: "#updateserver" edited by hand, here with an account added too.
    const std::string hand =
        "[#updateserver]\r\nssl=12\r\n\r\n[hand.example.org]\r\ndata=" + Scrambled("h:2") +
        "\r\n\r\n";
    // The editor's store does not see this change; only the file does.
    dir_.Put("data/prog.ini", Ini() + hand);

    ASSERT_TRUE(Save("new.example.org", "n", "3"));
    EXPECT_EQ(Stored("#updateserver", "ssl"), "12");
    EXPECT_EQ(StoredPlain("hand.example.org"), "h:2");
    EXPECT_EQ(StoredPlain("home.example.org"), "a:1");
    EXPECT_EQ(StoredPlain("new.example.org"), "n:3");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"hand.example.org", "home.example.org",
                                                "new.example.org"}));

    // Another hand edit, then a delete: it keeps that edit and the list shows the file.
    dir_.Put("data/prog.ini", Ini() + "[more.example.org]\r\ndata=" + Scrambled("m:4") + "\r\n");
    RightClick("home.example.org");
    // The queued yes answers the delete question.
    screen_.answers = {true};
    ASSERT_TRUE(editor_.DeleteAccount());
    EXPECT_EQ(Stored("home.example.org", "data"), "");
    EXPECT_EQ(StoredPlain("more.example.org"), "m:4");
    EXPECT_EQ(Stored("#updateserver", "ssl"), "12");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"hand.example.org", "more.example.org",
                                                "new.example.org"}));
}

TEST_F(AccountEditorTest, AFileMadeUnreadableMeanwhileRefusesTheSave) {
    // Content the store refuses to load; the editor must not overwrite it.
    const std::string unicode("\xFF\xFE[\0#\0]\0", 8);
    dir_.Put("data/prog.ini", unicode);
    EXPECT_FALSE(Save("home.example.org", "a", "1"));
    IniStore refusing;
    EXPECT_FALSE(refusing.Load(dir_.Path().c_str()));
    // The expected message is built from a store that failed the same way, so its text must match
    // exactly.
    const std::string notice = SaveFailedNotice(refusing, "");
    EXPECT_NE(notice.find("Unicode (UTF-16)"), std::string::npos) << notice;
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{kError + notice});
    EXPECT_EQ(Ini(), unicode);
    EXPECT_TRUE(Keys().empty());
}

// The log switch is written under kLogSection and kLogKey as "1". Switching it off returns false,
// and the key then reads back empty.
TEST_F(AccountEditorTest, TheLogSwitchFollowsTheFileAndARefusedOneIsNotWrittenLater) {
    ASSERT_TRUE(editor_.SaveLogSwitch(true));
    EXPECT_EQ(Stored(kLogSection, kLogKey), "1");
    ASSERT_FALSE(editor_.SaveLogSwitch(false));
    EXPECT_EQ(Stored(kLogSection, kLogKey), "");

    // Made unreadable meanwhile: the click is refused with the notice, and the box stays off.
    const std::string unicode("\xFF\xFE[\0#\0]\0", 8);
    dir_.Put("data/prog.ini", unicode);
    EXPECT_FALSE(editor_.SaveLogSwitch(true));
    ASSERT_EQ(TakeMessages().size(), 1u);
    EXPECT_EQ(Ini(), unicode);

    // Repaired by hand: the next save writes the account, not the refused switch as well.
    dir_.Put("data/prog.ini", kBaseIni);
    // A save after the file is repaired does not bring back the switch that was refused earlier.
    ASSERT_TRUE(Save("home.example.org", "u", "p"));
    EXPECT_EQ(StoredPlain("home.example.org"), "u:p");
    EXPECT_EQ(Stored(kLogSection, kLogKey), "");
}

TEST_F(AccountEditorTest, NamesAreStoredInTheirAsciiForm) {
    struct Row {
        std::string typed;
        std::string section;
    };
    // ASCII names are kept as typed, including the case of their ASCII labels. Names with
    // non-ASCII bytes are stored in the xn-- forms listed here.
    const std::vector<Row> rows = {
        {"xn--mnchen-3ya.example.org", "xn--mnchen-3ya.example.org"},
        {"a.example." + std::string(64, 'z'), "a.example." + std::string(64, 'z')},
        {"\xDC"
         "ber.Example.de",
         "xn--ber-goa.Example.de"},
        {"M\xFCnchen.de", "xn--mnchen-3ya.de"},
        {"M\xDCNCHEN.example.de", "xn--mnchen-3ya.example.de"},
        {"stra\xDF"
         "e.de",
         "xn--strae-oqa.de"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.section);
        EXPECT_TRUE(Save(row.typed, "u", "p"));
        EXPECT_EQ(StoredPlain(row.section), "u:p");
        EXPECT_GE(IndexOf(row.section), 0);
        TakeMessages();
    }
}

TEST_F(AccountEditorTest, OneNameCarriesAnIpv6AndAnIpv4Account) {
    // The family is matched whatever its case. An IPv6 account lives under "+name" with an id key,
    // and an IPv4 account under the bare name with no id.
    ASSERT_TRUE(Save("home.example.org", "u6", "p6", "IpV6", "{ADAPTER-1}"));
    EXPECT_EQ(StoredPlain("+home.example.org"), "u6:p6");
    EXPECT_EQ(Stored("+home.example.org", "id"), "{ADAPTER-1}");
    ASSERT_TRUE(Save("home.example.org", "u4", "p4"));
    EXPECT_EQ(StoredPlain("home.example.org"), "u4:p4");
    EXPECT_EQ(Stored("home.example.org", "id"), "");
    EXPECT_EQ(StoredPlain("+home.example.org"), "u6:p6");
    // Both accounts are listed, and neither caption shows the plus.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"home.example.org", "+home.example.org"}));
    EXPECT_EQ(screen_.items[0].caption, "home.example.org");
    EXPECT_EQ(screen_.items[1].caption, "home.example.org");
}

TEST_F(AccountEditorTest, AnExistingAccountIsOverwrittenOnlyAfterYes) {
    ASSERT_TRUE(Save("home.example.org", "u", "old"));
    screen_.SetItemStatus(0, "200 - ok");
    const std::string before = Ini();
    TakeMessages();

    // With no answer queued the question counts as no: the save is refused and the file is
    // unchanged.
    EXPECT_FALSE(Save("home.example.org", "u", "new"));
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{std::string("?|") + kTextOverwrite});
    EXPECT_EQ(Ini(), before);

    screen_.answers = {true};
    EXPECT_TRUE(Save("home.example.org", "u", "new"));
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{std::string("?|") + kTextOverwrite,
                                                        std::string("|") + kTextSaved}));
    EXPECT_EQ(StoredPlain("home.example.org"), "u:new");
    // An overwrite keeps the list as it is, so the status set earlier survives.
    EXPECT_EQ(screen_.items[0].status, "200 - ok") << "the list is not rebuilt";
}

TEST_F(AccountEditorTest, TheOlderIpv6FormGoesOnlyWithASave) {
    // The bare-name section with an id is the older IPv6 form, next to the newer "+name" section.
    Start(kBaseIni + "[+home.example.org]\r\ndata=" + Scrambled("a:1") +
          "\r\nid={NEW}\r\n\r\n[home.example.org]\r\ndata=" + Scrambled("b:2") +
          "\r\nid={OLD}\r\n\r\n");
    const std::string before = Ini();

    // "No" to the overwrite question keeps the older section, also through later saves.
    EXPECT_FALSE(Save("home.example.org", "c", "3", "IPV6", "{NEW}"));
    EXPECT_EQ(Ini(), before);
    ASSERT_TRUE(Save("other.example.org", "d", "4"));
    EXPECT_EQ(StoredPlain("home.example.org"), "b:2");

    screen_.answers = {true};
    ASSERT_TRUE(Save("home.example.org", "c", "3", "IPV6", "{NEW}"));
    // After yes the older bare section is removed and only the "+name" section stays.
    EXPECT_EQ(Stored("home.example.org", "data"), "");
    EXPECT_EQ(StoredPlain("+home.example.org"), "c:3");
    EXPECT_EQ(Stored("+home.example.org", "id"), "{NEW}");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"+home.example.org", "other.example.org"}));
}

TEST_F(AccountEditorTest, AFailedWriteChangesNeitherFileNorStore) {
    ASSERT_TRUE(Save("home.example.org", "u", "p"));
    const std::string before = Ini();
    const std::vector<std::string> items = Keys();
    TakeMessages();

    // The replace step fails. The save is then refused with kTextNotSaved, and the file, list and
    // typed text stay as they were.
    files_.failAt = FailingIniFile::Step::kReplace;
    EXPECT_FALSE(Save("new.example.org", "u", "p", "IPV6", "{ID}"));
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{kError + kTextNotSaved});
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(Keys(), items);
    EXPECT_EQ(screen_.Text(EditorControl::kEdit1), "new.example.org");

    // The store holds nothing of the failed save: the next write leaves it out.
    files_.failAt = FailingIniFile::Step::kNone;
    // Saving the store again writes the old contents, which shows the failed account was rolled
    // back from memory too.
    ASSERT_TRUE(store_.Save());
    EXPECT_EQ(Ini(), before);
}

TEST_F(AccountEditorTest, RightClickLoadsTheAccount) {
    // Long credentials and a long converted name: both must come back whole.
    const std::string user(60, 'u'), password = std::string(59, 'p') + ":";
    std::string umlauts;
    for (int i = 0; i < 6; ++i) umlauts += "\xE4\xF6\xFC\xDF";
    const std::string typed = umlauts + "." + umlauts + ".de";
    char ascii[256];
    ASSERT_GT(ConvertDomainName(typed.c_str(), ascii, sizeof(ascii), NameForm::kAscii), 63u);
    ASSERT_TRUE(Save(typed, user, password, "IPV6", "{ADAPTER-7}"));
    ASSERT_TRUE(Save("plain.example.org", "v", "w"));
    EXPECT_GT(Stored(std::string("+") + ascii, "data").size(), 263u);

    RightClick(std::string("+") + ascii);
    // The name is loaded in its ASCII form, not as typed. LoadedKey keeps the plus of an IPv6
    // account.
    EXPECT_EQ(screen_.Text(EditorControl::kEdit1), ascii);
    EXPECT_EQ(screen_.Text(EditorControl::kEdit2), user);
    EXPECT_EQ(screen_.Text(EditorControl::kEdit3), password);
    EXPECT_EQ(screen_.Text(EditorControl::kStaticText4), "{ADAPTER-7}");
    EXPECT_EQ(screen_.Text(EditorControl::kComboBox1), "IPV6");
    EXPECT_TRUE(screen_.deleteEnabled);
    EXPECT_FALSE(screen_.saveEnabled);
    EXPECT_EQ(editor_.LoadedKey(), std::string("+") + ascii);

    RightClick("plain.example.org");
    EXPECT_EQ(screen_.Text(EditorControl::kEdit1), "plain.example.org");
    EXPECT_EQ(screen_.Text(EditorControl::kStaticText4), "");
    EXPECT_EQ(screen_.Text(EditorControl::kComboBox1), "IPV4");
    EXPECT_EQ(editor_.LoadedKey(), "plain.example.org");

    // Right-click beside the items: an empty editor.
    screen_.panel1Shown = false;
    screen_.selected = -1;
    editor_.OnListViewMouseDown(false, true);
    for (EditorControl c : {EditorControl::kEdit1, EditorControl::kEdit2, EditorControl::kEdit3,
                            EditorControl::kStaticText4})
        EXPECT_EQ(screen_.Text(c), "");
    EXPECT_EQ(screen_.Text(EditorControl::kComboBox1), "IPV4");
    EXPECT_FALSE(screen_.deleteEnabled);
    EXPECT_TRUE(screen_.panel1Shown);
    EXPECT_EQ(editor_.LoadedKey(), "");
}

TEST_F(AccountEditorTest, RightClickOnAnUnreadableAccountLeavesTheEditor) {
    // The three accounts have data that is not scrambled text, plain text without a colon, and an
    // id with no data. Right-clicking any of them leaves the typed text and loads nothing.
    Start(kBaseIni + "[bad.example.org]\r\ndata=!!!!\r\n\r\n[nocolon.example.org]\r\ndata=" +
          Scrambled("nocolon") + "\r\n\r\n[noid.example.org]\r\nid=x\r\n\r\n");
    Type("typed.example.org", "u", "p");
    for (const char* key : {"bad.example.org", "nocolon.example.org", "noid.example.org"}) {
        SCOPED_TRACE(key);
        RightClick(key);
        EXPECT_EQ(screen_.Text(EditorControl::kEdit1), "typed.example.org");
        EXPECT_EQ(editor_.LoadedKey(), "");
        EXPECT_FALSE(screen_.deleteEnabled);
    }
}

TEST_F(AccountEditorTest, LeftClickShowsTheStatusInDisplayForm) {
    ASSERT_TRUE(Save("m\xFCnchen.example.de", "u", "p"));
    TakeMessages();
    screen_.SetItemStatus(0, "200 - Update erfolgreich");
    screen_.selected = 0;
    editor_.OnListViewMouseDown(true, false);
    // The status box shows the name in the form it was typed, then the selection is cleared. A
    // second left click therefore shows nothing.
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{std::string(kTextStatusDialogCaption) +
                                       "|Domain: m\xFCnchen.example.de\\Status: 200 - Update "
                                       "erfolgreich"});
    EXPECT_EQ(screen_.selected, -1);

    editor_.OnListViewMouseDown(true, false);
    EXPECT_TRUE(TakeMessages().empty()) << "nothing selected";
}

TEST_F(AccountEditorTest, DeleteRemovesTheLoadedAccountOnly) {
    ASSERT_TRUE(Save("home.example.org", "a", "1"));
    ASSERT_TRUE(Save("home.example.org.uk", "b", "2"));
    TakeMessages();

    // With no account loaded the delete asks nothing and returns false.
    EXPECT_FALSE(editor_.DeleteAccount()) << "nothing loaded";
    EXPECT_TRUE(TakeMessages().empty());

    // The selection moves on after the right-click; the loaded account is the one deleted.
    RightClick("home.example.org.uk");
    screen_.selected = IndexOf("home.example.org");
    EXPECT_FALSE(editor_.DeleteAccount());
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{std::string("?|") + kTextDeleteQuestion});
    EXPECT_EQ(Keys().size(), 2u);
    // Answering no still empties the editor and forgets the loaded key.
    EXPECT_EQ(screen_.Text(EditorControl::kEdit1), "") << "cleared after no as well";
    EXPECT_EQ(editor_.LoadedKey(), "");

    RightClick("home.example.org.uk");
    screen_.selected = IndexOf("home.example.org");
    screen_.answers = {true};
    EXPECT_TRUE(editor_.DeleteAccount());
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{std::string("?|") + kTextDeleteQuestion,
                                                        std::string("|") + kTextDeleted}));
    EXPECT_EQ(Keys(), std::vector<std::string>{"home.example.org"});
    EXPECT_EQ(Stored("home.example.org.uk", "data"), "");
    EXPECT_EQ(StoredPlain("home.example.org"), "a:1");
    EXPECT_FALSE(screen_.deleteEnabled);
    EXPECT_EQ(screen_.Text(EditorControl::kEdit2), "");
}

TEST_F(AccountEditorTest, AFailedDeleteIsReported) {
    ASSERT_TRUE(Save("home.example.org", "a", "1"));
    const std::string before = Ini();
    TakeMessages();
    RightClick("home.example.org");
    // The write step fails, so the delete is reported as not saved and the file, list and store
    // keep the account.
    files_.failAt = FailingIniFile::Step::kWrite;
    screen_.answers = {true};
    EXPECT_FALSE(editor_.DeleteAccount());
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{std::string("?|") + kTextDeleteQuestion,
                                                        kError + kTextNotSaved}));
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(Keys(), std::vector<std::string>{"home.example.org"});
    EXPECT_TRUE(store_.SectionHasKeys("home.example.org"));
}

TEST_F(AccountEditorTest, AListGuardThatStaysTakenLeavesTheListAlone) {
    ASSERT_TRUE(Save("home.example.org", "a", "1"));
    TakenGuard taken;
    int processed = 0;
    // The fourth argument runs once per refused attempt. Here RefreshAccountList gives up after
    // 500 attempts and leaves the list as it was.
    AccountEditor blocked(&store_, &screen_, &taken, &shuttingDown_, [&] { ++processed; });
    screen_.items.clear();
    blocked.RefreshAccountList();
    EXPECT_TRUE(screen_.items.empty());
    EXPECT_EQ(taken.attempts, 500);
    EXPECT_EQ(processed, 500);

    editor_.RefreshAccountList();
    ASSERT_EQ(screen_.items.size(), 1u);
    // Removing an item also needs the guard, so the item stays.
    blocked.RemoveAccountItem("home.example.org");
    EXPECT_EQ(screen_.items.size(), 1u);

    // With the shutdown flag set, the refresh does not try the guard at all.
    shuttingDown_ = true;
    taken.attempts = 0;
    blocked.RefreshAccountList();
    EXPECT_EQ(taken.attempts, 0);
}

TEST_F(AccountEditorTest, TreeClickPicksTheAdapterIdentifier) {
    struct Row {
        const char* name;
        TreeViewClick click;
        std::string staticText4;
    };
    // The base click copies the identifier into kStaticText4. Each variant changes one field of
    // it, and every variant clears the text instead.
    const TreeViewClick id{true, true, false, true, "{ID}"};
    TreeViewClick topLevel = id, notUnderMouse = id, notSelected = id, otherNode = id;
    topLevel.topLevel = true;
    notUnderMouse.underMouse = false;
    notSelected.selected = false;
    otherNode.adapterIdNode = false;
    const Row rows[] = {{"adapter identifier", id, "{ID}"},
                        {"top-level node", topLevel, ""},
                        {"not the node under the mouse", notUnderMouse, ""},
                        {"nothing selected", notSelected, ""},
                        {"another node", otherNode, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        screen_.SetText(EditorControl::kStaticText4, "before");
        editor_.OnTreeViewMouseDown(row.click);
        EXPECT_EQ(screen_.Text(EditorControl::kStaticText4), row.staticText4);
    }
}

TEST_F(AccountEditorTest, SaveButtonFollowsTheEdits) {
    // Any change to the edits disables Delete. Save is enabled only while all three edits hold
    // text.
    screen_.deleteEnabled = true;
    screen_.SetText(EditorControl::kEdit1, "a");
    EXPECT_FALSE(screen_.deleteEnabled);
    screen_.SetText(EditorControl::kEdit2, "b");
    EXPECT_FALSE(screen_.saveEnabled);
    screen_.SetText(EditorControl::kEdit3, "c");
    EXPECT_TRUE(screen_.saveEnabled);
    screen_.SetText(EditorControl::kEdit2, "");
    EXPECT_FALSE(screen_.saveEnabled);
}

}  // namespace
