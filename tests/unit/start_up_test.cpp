/*
 * Runs RunStartUp with every platform step replaced by a lambda that records its name, so each
 * test checks the exact step order, the notices shown, the result and the bytes of data/prog.ini
 * afterwards. ScriptedStart owns a temp dir, an IniStore over a FailingIniFile, and the
 * StartUpSteps. Before Run, a test picks one failing step by name through failAt, or one failing
 * file step through files.failAt. The settings step loads the real store from the temp dir, so the
 * ini text decides between a normal start, a first start and an ended one.
 */
#include "gui/shell/start_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/runtime/product.h"
#include "fakes/failing_ini_file.h"
#include "gui/data/ini_notices.h"
#include "gui/data/ini_store.h"
#include "temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

// Has an [#install] date, which makes a normal start; kFirstIni lacks it, and loading it gives a
// first start.
const char kNormalIni[] =
    "[#install]\r\ndate=01.01.2026 10:00:00\r\n\r\n[#ipserver]\r\nserver0=http://127.0.0.1:9/\r\n"
    "\r\n[a.example.org]\r\ndata=AAAA\r\n\r\n";
const char kFirstIni[] = "[#ipserver]\r\nserver0=http://127.0.0.1:9/\r\n\r\n";

// The window's steps as a script: each records its name, and the step named failAt fails.
class ScriptedStart {
  public:
    explicit ScriptedStart(const char* ini) {
        // A null ini leaves the directory without prog.ini, which makes store.Load and so the
        // settings step fail.
        if (ini != nullptr) dir.Put("data/prog.ini", ini);
        steps.createListGuard = [this] { return Step("guard"); };
        steps.findInstallDir = [this] { return Step("folder"); };
        steps.loadKeyFile = [this] { return Step("key"); };
        steps.startWinsock = [this] { return Step("winsock"); };
        steps.endWinsock = [this] { Step("end winsock"); };
        // Fails when its name is failAt or when the store cannot load, so a missing or non-text
        // prog.ini ends the start here.
        steps.loadSettings = [this] { return Step("settings") && store.Load(dir.Path().c_str()); };
        steps.localDateTime = [this] {
            Step("date");
            return std::string("24.12.2026 18:30:00");
        };
        steps.setLogSwitch = [this](bool on) { Step(on ? "log on" : "log off"); };
        steps.refreshAccountList = [this] { Step("list"); };
        steps.startPipeServer = [this] { return Step("pipe"); };
        steps.addTrayIcon = [this] { Step("tray"); };
        steps.showServiceState = [this] { Step("service"); };
        // Recorded as caption|text, with "(default)" for a null caption: the welcome passes none,
        // the failure notices pass the product name.
        steps.notice = [this](const char* text, const char* caption) {
            calls.push_back("notice");
            notices.push_back(std::string(caption != nullptr ? caption : "(default)") + "|" + text);
        };
        steps.terminate = [this] { Step("terminate"); };
    }

    StartUpResult Run() { return RunStartUp(steps, store); }

    std::string failAt;
    Strings calls;
    Strings notices;
    TempDir dir;
    FailingIniFile files;  // fails nothing unless a test says so
    // Declared after files, so files is already constructed when the store receives its address.
    IniStore store{&files};
    StartUpSteps steps;

  private:
    // Returns false only for the step named failAt; with failAt left empty every step succeeds.
    bool Step(const char* name) {
        calls.push_back(name);
        return failAt != name;
    }
};

// A normal start runs through the pipe server and the service state and leaves prog.ini unchanged
// byte for byte.
TEST(StartUp, ANormalStartListensToTheService) {
    ScriptedStart start(kNormalIni);
    EXPECT_EQ(StartUpResult::kRunning, start.Run());
    EXPECT_EQ((Strings{"guard", "folder", "key", "winsock", "settings", "log off", "list", "pipe",
                       "tray", "service"}),
              start.calls);
    EXPECT_TRUE(start.notices.empty());
    EXPECT_EQ(kNormalIni, ReadFileBytes(start.dir.Path() + "/data/prog.ini"));
}

// A first start reads the date and stores it. It skips the pipe server and the service state and
// ends with the welcome notice instead.
TEST(StartUp, AFirstStartWritesTheDateWelcomesAndDoesNotListen) {
    ScriptedStart start(kFirstIni);
    EXPECT_EQ(StartUpResult::kFirstStart, start.Run());
    EXPECT_EQ((Strings{"guard", "folder", "key", "winsock", "settings", "date", "log off", "list",
                       "tray", "notice"}),
              start.calls);
    ASSERT_EQ(1u, start.notices.size());
    EXPECT_EQ(
        "(default)|Sie haben den 'Vorlanek RevEve Updater' zum ersten mal gestartet.\\Schliessen "
        "Sie dieses Fenster und lesen Sie unbedingt die Hilfe zur Konfiguration des Programms. "
        "Die Hilfe erreichen Sie \xFC"
        "ber das Fragezeichen oben im Rand.",
        start.notices[0]);
    // Written at once, so the next start is a normal one.
    IniStore again;
    // A separate IniStore reads the file back, showing the date was on disk when Run returned.
    ASSERT_TRUE(again.Load(start.dir.Path().c_str()));
    char date[64];
    again.GetValue("#install", "date", date, sizeof(date) - 1);
    EXPECT_STREQ("24.12.2026 18:30:00", date);
    // Starting again from the rewritten file is a normal start.
    ScriptedStart next(ReadFileBytes(start.dir.Path() + "/data/prog.ini").c_str());
    EXPECT_EQ(StartUpResult::kRunning, next.Run());
}

// Steps after the failing one never run. Once winsock has started, a failure calls end winsock
// before the notice. Every failure ends with terminate and one notice captioned with the product
// name.
TEST(StartUp, TheFirstFailingCheckEndsTheStartWithItsNotice) {
    struct Row {
        const char* failAt;
        const char* ini;  // null: no prog.ini at all
        Strings steps;
        const char* notice;
    };
    const Row rows[] = {
        {"guard", kNormalIni, {"guard", "notice", "terminate"}, kTextNoEvent},
        {"folder", kNormalIni, {"guard", "folder", "notice", "terminate"}, kTextNoInstallDir},
        {"key", kNormalIni, {"guard", "folder", "key", "notice", "terminate"}, kTextNoKeyFile},
        {"winsock",
         kNormalIni,
         {"guard", "folder", "key", "winsock", "notice", "terminate"},
         kTextNoWinsock},
        {"settings",
         kNormalIni,
         {"guard", "folder", "key", "winsock", "settings", "end winsock", "notice", "terminate"},
         kTextNoSettings},
        {"",
         nullptr,
         {"guard", "folder", "key", "winsock", "settings", "end winsock", "notice", "terminate"},
         kTextNoSettings},
        {"pipe",
         kNormalIni,
         {"guard", "folder", "key", "winsock", "settings", "log off", "list", "pipe", "end winsock",
          "notice", "terminate"},
         kTextNoPipeThread},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.failAt) + (row.ini == nullptr ? " (no prog.ini)" : ""));
        ScriptedStart start(row.ini);
        start.failAt = row.failAt;
        EXPECT_EQ(StartUpResult::kEnded, start.Run());
        EXPECT_EQ(row.steps, start.calls);
        EXPECT_EQ((Strings{std::string(kProductName) + "|" + row.notice}), start.notices);
    }
}

// A UTF-16 prog.ini fails the settings step with the kUtf16 notice and is not rewritten.
TEST(StartUp, AProgIniThatIsNotTextEndsTheStartAndStaysAsItIs) {
    const std::string utf16 = std::string("\xFF\xFE[\0#\0i\0n\0s\0t\0]\0", 16);
    ScriptedStart start(nullptr);
    start.dir.Put("data/prog.ini", utf16);
    EXPECT_EQ(StartUpResult::kEnded, start.Run());
    EXPECT_EQ((Strings{"guard", "folder", "key", "winsock", "settings", "end winsock", "notice",
                       "terminate"}),
              start.calls);
    EXPECT_EQ(
        (Strings{std::string(kProductName) + "|" + UnreadableIniNotice(IniTextProblem::kUtf16)}),
        start.notices);
    EXPECT_EQ(utf16, ReadFileBytes(start.dir.Path() + "/data/prog.ini"));
}

// When the file cannot be created, the date-not-saved notice comes right after the date step, the
// start still returns kFirstStart, and prog.ini keeps its old bytes.
TEST(StartUp, AFirstStartThatCannotWriteItsDateSaysSo) {
    ScriptedStart start(kFirstIni);
    start.files.failAt = FailingIniFile::Step::kCreate;
    EXPECT_EQ(StartUpResult::kFirstStart, start.Run());
    EXPECT_EQ((Strings{"guard", "folder", "key", "winsock", "settings", "date", "notice", "log off",
                       "list", "tray", "notice"}),
              start.calls);
    ASSERT_EQ(2u, start.notices.size());
    EXPECT_EQ(std::string(kProductName) + "|" + kTextInstallDateNotSaved, start.notices[0]);
    EXPECT_EQ(0u, start.notices[1].find("(default)|Sie haben den")) << start.notices[1];
    EXPECT_EQ(kFirstIni, ReadFileBytes(start.dir.Path() + "/data/prog.ini"));
}

// Only log=1 in [#logfile] shows the switch on; other keys in that section leave it off.
TEST(StartUp, TheLogSwitchShowsTheStoredFlag) {
    struct Row {
        std::string extra;
        const char* step;
    };
    const Row rows[] = {
        {"", "log off"},
        {"[#logfile]\r\nlog=1\r\n\r\n", "log on"},
        {"[#logfile]\r\nother=1\r\n\r\n", "log off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        ScriptedStart start((kNormalIni + row.extra).c_str());
        start.Run();
        // Index 5 follows guard, folder, key, winsock and settings, so it is the log step when
        // none of those fail.
        ASSERT_GE(start.calls.size(), 6u);
        EXPECT_EQ(row.step, start.calls[5]);
    }
}

}  // namespace
