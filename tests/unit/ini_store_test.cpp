/*
 * Tests IniStore, which loads data/prog.ini into sorted sections of keys, changes them in memory
 * and saves by writing a temporary file, putting it in place of prog.ini and then copying it to
 * prog.ini.bak. A load must come first: without one every save fails. A call whose last argument
 * is true saves at once, and a save whose file changed on disk since the last read first reads it
 * again and applies the store's changes on top. Files in UTF-16, with NUL bytes or without any
 * section are neither read nor written, and the store keeps what it held. FailingIniFile takes the
 * file calls, fails a chosen step and records each call.
 */
#include "gui/data/ini_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fakes/failing_ini_file.h"
#include "temp_dir.h"

namespace {

class IniStoreTest : public ::testing::Test {
  protected:
    // Writes data/prog.ini and loads it.
    bool LoadFile(IniStore* store, const std::string& bytes) {
        dir_.Put("data/prog.ini", bytes);
        // Load takes the program folder, not the file path; the store finds data/prog.ini under
        // it.
        return store->Load(dir_.Path().c_str());
    }
    // These read the disk directly, so the tests compare the bytes actually saved and not the
    // store's view.
    std::string Ini() const { return ReadFileBytes(dir_.Path() + "/data/prog.ini"); }
    std::string Backup() const { return ReadFileBytes(dir_.Path() + "/data/prog.ini.bak"); }
    bool Exists(const std::string& relative) const {
        struct stat st {};
        // Used only to test existence, for example to show that no .tmp file is left after a save.
        return stat((dir_.Path() + "/" + relative).c_str(), &st) == 0;
    }

    TempDir dir_;
};

TEST_F(IniStoreTest, LoadThenSaveWritesTheStoredForm) {
    // 2046 characters is just past the limit: the row with "k=" and 2043 letters, 2045 characters
    // in all, is kept.
    const std::string longLine(2046, 'x');
    struct Row {
        const char* name;
        std::string file;
        std::string saved;
    };
    // The saved form writes each section as its header, its keys and one empty line, all with CR
    // LF; sections and keys are sorted with case folded and a leading '+' ignored, and names that
    // compare equal keep the file's order.
    const std::vector<Row> rows = {
        {"sections sorted with case folded and the plus sign ignored",
         "[B]\r\nk=1\r\n[a]\r\nk=2\r\n[+c]\r\nk=3\r\n",
         "[a]\r\nk=2\r\n\r\n[B]\r\nk=1\r\n\r\n[+c]\r\nk=3\r\n\r\n"},
        {"keys sorted", "[s]\nZeta=1\nalpha=2\n", "[s]\r\nalpha=2\r\nZeta=1\r\n\r\n"},
        {"spaces around the equals sign belong to name and value", "[s]\r\nkey = v\r\n",
         "[s]\r\nkey = v\r\n\r\n"},
        {"empty values, lines without '=', keys before any header are dropped",
         "k=0\r\n[s]\r\nempty=\r\nnoequals\r\n=novalue\r\nok=1\r\n", "[s]\r\nok=1\r\n\r\n"},
        {"a repeated header's keys are dropped; the first of two equal keys wins",
         "[s]\r\na=1\r\na=2\r\n[t]\r\nb=1\r\n[s]\r\nc=3\r\n",
         "[s]\r\na=1\r\n\r\n[t]\r\nb=1\r\n\r\n"},
        {"a bracket without closing bracket is a key line", "[s]\r\n[x=1\r\n[y\r\n",
         "[s]\r\n[x=1\r\n\r\n"},
        {"two closing brackets end the name with one", "[s]]tail\r\nk=1\r\n",
         "[s]]\r\nk=1\r\n\r\n"},
        {"an empty header drops the keys under it", "[]\r\nk=1\r\n[s]\r\nk=2\r\n",
         "[s]\r\nk=2\r\n\r\n"},
        {"names equal but for case keep the file's order, so the saved form loads the same",
         "[home]\r\nK=3\r\nk=4\r\n\r\n[+home]\r\nk=2\r\n\r\n[Home]\r\nk=1\r\n",
         "[home]\r\nK=3\r\nk=4\r\n\r\n[+home]\r\nk=2\r\n\r\n[Home]\r\nk=1\r\n\r\n"},
        {"a header without keys leaves only its empty line", "[a]\r\n[b]\r\nk=1\r\n",
         "\r\n[b]\r\nk=1\r\n\r\n"},
        {"leading white space and trailing spaces go, TABs in values stay",
         "  \t[s]\r\n   k=a\tb  \r\n", "[s]\r\nk=a\tb\r\n\r\n"},
        {"an overlong line is skipped and reading goes on",
         "[a]\r\nk=1\r\n" + longLine + "\r\n[b]\r\nk=2\r\n",
         "[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n\r\n"},
        {"an overlong last line", "[a]\r\nk=1\r\n" + longLine, "[a]\r\nk=1\r\n\r\n"},
        {"the longest line that fits is kept", "[a]\r\nk=" + std::string(2043, 'v') + "\r\n",
         "[a]\r\nk=" + std::string(2043, 'v') + "\r\n\r\n"},
        {"the key lines under an overlong header belong to no section, as for the service",
         "[a]\r\nk=1\r\n[" + longLine + "]\r\nj=2\r\n[b]\r\nk=2\r\n",
         "[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n\r\n"},
        {"a UTF-8 byte-order mark is skipped and not written back",
         "\xEF\xBB\xBF[#ipserver]\r\na=x\r\n", "[#ipserver]\r\na=x\r\n\r\n"},
        {"blank lines alone hold nothing", " \r\n\t\r\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IniStore store;
        ASSERT_TRUE(LoadFile(&store, row.file));
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(Ini(), row.saved);
        // A successful save leaves the backup equal to the file.
        EXPECT_EQ(Backup(), row.saved);
        EXPECT_FALSE(Exists("data/prog.ini.tmp"));
    }
}

TEST_F(IniStoreTest, LoadFailsOnMissingOrEmptyFileAndKeepsTheContent) {
    IniStore store;
    ASSERT_TRUE(LoadFile(&store, "[s]\r\nk=1\r\n"));
    // An empty file fails like a missing one, and in both cases the store keeps what the earlier
    // load gave.
    dir_.Put("data/prog.ini", "");
    EXPECT_FALSE(store.Load(dir_.Path().c_str()));
    EXPECT_TRUE(store.HasKey("s", "k"));
    EXPECT_FALSE(store.Load((dir_.Path() + "/missing").c_str()));
    EXPECT_TRUE(store.HasKey("s", "k"));
    // The paths are set even by a failed load.
    EXPECT_EQ(store.FilePath(), dir_.Path() + "/missing\\data\\prog.ini");
    EXPECT_EQ(store.BackupPath(), dir_.Path() + "/missing\\data\\prog.ini.bak");
}

TEST_F(IniStoreTest, AFileThatIsNotOurTextIsNeitherReadNorWritten) {
    struct Row {
        const char* name;
        std::string file;
        IniTextProblem problem;
    };
    const std::vector<Row> rows = {
        {"saved as Unicode", std::string("\xFF\xFE[\0#\0i\0p\0]\0\r\0\n\0a\0=\0x\0", 20),
         IniTextProblem::kUtf16},
        {"saved as big-endian Unicode", std::string("\xFE\xFF\0[\0a\0]", 8),
         IniTextProblem::kUtf16},
        {"zero-filled after a crash", std::string(3000, '\0'), IniTextProblem::kNulByte},
        {"good lines, then zeros", "[a]\r\nk=1\r\n" + std::string(100, '\0'),
         IniTextProblem::kNulByte},
        {"text without any section", "k=1\r\nj=2\r\n", IniTextProblem::kNoSection},
    };
    const std::string backup = "[a]\r\nk=1\r\n\r\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The backup is rewritten for each row, so the checks below can show that the refused
        // writes left it alone.
        dir_.Put("data/prog.ini.bak", backup);
        IniStore store;
        ASSERT_TRUE(LoadFile(&store, "[held]\r\nk=1\r\n"));
        dir_.Put("data/prog.ini", row.file);
        EXPECT_FALSE(store.Load(dir_.Path().c_str()));
        EXPECT_EQ(store.Problem(), row.problem);
        EXPECT_TRUE(store.HasKey("held", "k")) << "the content stays as it was";

        // What the window's start-up and the log check box would write is refused.
        EXPECT_FALSE(store.SetValue("#install", "date", "1.1.2026", true));
        EXPECT_EQ(store.Problem(), row.problem);
        EXPECT_FALSE(store.SetFlag("#logfile", "log", false, true));
        EXPECT_EQ(Ini(), row.file);
        EXPECT_EQ(Backup(), backup);
        EXPECT_FALSE(Exists("data/prog.ini.tmp"));
    }
}

TEST_F(IniStoreTest, ASaveKeepsWhatOthersWroteSinceTheLoad) {
    const std::string loaded = "[#ipserver]\r\na=ip1\r\n\r\n[acc]\r\ndata=old\r\n\r\n";
    // A hand edit while the window is open: a second IP server and an account of its own.
    const std::string edited = "[#ipserver]\na=ip1\nb=ip2\n[acc]\ndata=old\n[hand]\ndata=h\n";
    struct Row {
        const char* name;
        void (*change)(IniStore&);
        std::string saved;
    };
    // Each change follows the hand edit; the saved file holds the edit's keys plus the change, and
    // for the key it touches the change wins.
    const std::vector<Row> rows = {
        {"an account changed",
         [](IniStore& s) { EXPECT_TRUE(s.SetValue("acc", "data", "new", true)); },
         "[#ipserver]\r\na=ip1\r\nb=ip2\r\n\r\n[acc]\r\ndata=new\r\n\r\n"
         "[hand]\r\ndata=h\r\n\r\n"},
        {"several changes, the last one saving",
         [](IniStore& s) {
             // These two calls do not save; the third one saves and replays all three onto the
             // file read again.
             s.DeleteSection("acc", false);
             s.SetValue("+acc", "data", "six", false);
             EXPECT_TRUE(s.SetValue("+acc", "id", "{A}", true));
         },
         "[#ipserver]\r\na=ip1\r\nb=ip2\r\n\r\n[+acc]\r\ndata=six\r\nid={A}\r\n\r\n"
         "[hand]\r\ndata=h\r\n\r\n"},
        {"an account deleted", [](IniStore& s) { EXPECT_TRUE(s.DeleteSection("acc", true)); },
         "[#ipserver]\r\na=ip1\r\nb=ip2\r\n\r\n[hand]\r\ndata=h\r\n\r\n"},
        {"the log switched on",
         [](IniStore& s) { EXPECT_TRUE(s.SetFlag("#logfile", "log", true, true)); },
         "[#ipserver]\r\na=ip1\r\nb=ip2\r\n\r\n[#logfile]\r\nlog=1\r\n\r\n"
         "[acc]\r\ndata=old\r\n\r\n[hand]\r\ndata=h\r\n\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IniStore store;
        ASSERT_TRUE(LoadFile(&store, loaded));
        dir_.Put("data/prog.ini", edited);
        row.change(store);
        // ReadAgain is true because the save found the file changed since the load and read it
        // first.
        EXPECT_TRUE(store.ReadAgain());
        EXPECT_EQ(Ini(), row.saved);
        EXPECT_EQ(Backup(), row.saved);
        EXPECT_TRUE(store.HasKey("hand", "data")) << "the store holds what it wrote";

        // Nobody wrote since: the next save writes from the store without reading.
        ASSERT_TRUE(store.SetValue("later", "k", "1", true));
        // No one wrote after the store's own save, so this save writes without reading; [hand]
        // survives because the store took it in at the reread.
        EXPECT_FALSE(store.ReadAgain());
        EXPECT_NE(Ini().find("[hand]"), std::string::npos);
    }
}

TEST_F(IniStoreTest, AnEditOfTheSameSizeIsSeenByItsWriteTime) {
    IniStore store;
    ASSERT_TRUE(LoadFile(&store, "[#ipserver]\r\na=ip1\r\n"));
    // The edit has the same size as the loaded file ("ip1" becomes "ip9"), so only the write time
    // set below, a fixed past second with the access time left as it is, reveals it.
    const std::string path = dir_.Put("data/prog.ini", "[#ipserver]\r\na=ip9\r\n");
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(store.SetValue("acc", "data", "x", true));
    // The save read the edit first, so a=ip9 is kept.
    EXPECT_EQ(Ini(), "[#ipserver]\r\na=ip9\r\n\r\n[acc]\r\ndata=x\r\n\r\n");
}

TEST_F(IniStoreTest, ASaveIsRefusedWhileOthersLeftTheFileUnreadable) {
    const std::string backup = "[a]\r\nk=1\r\n\r\n";
    IniStore store;
    ASSERT_TRUE(LoadFile(&store, backup));
    ASSERT_TRUE(store.Save());
    const std::string unicode("\xFF\xFE[\0a\0]\0", 8);
    dir_.Put("data/prog.ini", unicode);

    // While the file is UTF-16 the save is refused and the file and backup stay as they are.
    EXPECT_FALSE(store.SetValue("b", "k", "2", true));
    EXPECT_EQ(store.Problem(), IniTextProblem::kUtf16);
    EXPECT_EQ(Ini(), unicode);
    EXPECT_EQ(Backup(), backup);

    // Mended by hand: the change made meanwhile goes onto what the file holds now.
    dir_.Put("data/prog.ini", "[c]\r\nk=3\r\n");
    // The refused b=2 is still held and goes out with d=4 on top of the mended [c]; the problem is
    // cleared.
    EXPECT_TRUE(store.SetValue("d", "k", "4", true));
    EXPECT_EQ(store.Problem(), IniTextProblem::kNone);
    EXPECT_EQ(Ini(), "[b]\r\nk=2\r\n\r\n[c]\r\nk=3\r\n\r\n[d]\r\nk=4\r\n\r\n");
}

TEST_F(IniStoreTest, SaveBeforeLoadFails) {
    IniStore store;
    // The change succeeds in memory, but with no load there is no path, so both kinds of save
    // fail.
    store.SetValue("s", "k", "v", false);
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(store.SetValue("s", "k", "w", true));
}

TEST_F(IniStoreTest, Operations) {
    IniStore store;
    ASSERT_TRUE(LoadFile(&store, "[s]\r\nsix=abcdef\r\nother=1\r\n[t]\r\nonly=1\r\n"));
    char out[300];

    // The capacity counts characters, and the terminator takes one more byte: capacity 4 gives
    // "abcd" and returns 4.
    EXPECT_EQ(store.GetValue("s", "six", out, 4), 4u);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(store.GetValue("s", "six", out, 299), 6u);
    EXPECT_STREQ(out, "abcdef");
    EXPECT_EQ(store.GetValue("s", "none", out, 299), 0u);
    EXPECT_STREQ(out, "");
    // A missing key gives the two default parts joined, "default", cut to the capacity: 3 gives
    // "def".
    EXPECT_EQ(store.GetValue("s", "none", out, 299, "de", "fault"), 7u);
    EXPECT_STREQ(out, "default");
    EXPECT_EQ(store.GetValue("x", "none", out, 3, "de", "fault"), 3u);
    EXPECT_STREQ(out, "def");
    EXPECT_EQ(store.GetValue("S", "six", out, 299), 0u) << "names are case-sensitive";

    // A value is cut at its first CR, LF or TAB.
    EXPECT_TRUE(store.SetValue("s", "six", "a\tb", false));
    EXPECT_EQ(store.GetValue("s", "six", out, 299), 1u);
    EXPECT_STREQ(out, "a");
    EXPECT_TRUE(store.SetValue("new", "k", "x\r\ny", false));
    EXPECT_EQ(store.GetValue("new", "k", out, 299), 1u);
    // An empty value changes nothing new and removes an existing key, keeping its section.
    EXPECT_TRUE(store.SetValue("none", "k", "", false));
    EXPECT_FALSE(store.SectionHasKeys("none"));
    EXPECT_TRUE(store.SetValue("t", "only", "\tx", false));
    EXPECT_FALSE(store.HasKey("t", "only"));
    EXPECT_FALSE(store.SectionHasKeys("t"));

    // SetFlag on stores "1"; off deletes and always saves.
    EXPECT_TRUE(store.SetFlag("#logfile", "log", true, false));
    EXPECT_EQ(store.GetValue("#logfile", "log", out, 299), 1u);
    EXPECT_STREQ(out, "1");
    EXPECT_TRUE(store.SetFlag("#logfile", "log", false, false));
    EXPECT_FALSE(store.HasKey("#logfile", "log"));
    // The trailing lone "\r\n" is the empty line of the key-less section t; #logfile is gone,
    // because deleting its last key removed it.
    EXPECT_EQ(Ini(), "[new]\r\nk=x\r\n\r\n[s]\r\nother=1\r\nsix=a\r\n\r\n\r\n");

    // DeleteKey of the last key removes the section.
    EXPECT_TRUE(store.DeleteKey("new", "k", false));
    // The second delete fails because the first one removed both the key and its section, which
    // leaves s and t.
    EXPECT_FALSE(store.DeleteKey("new", "k", false));
    EXPECT_EQ(store.Sections().size(), 2u);

    // DeleteSection of a missing or key-less section fails and writes nothing.
    const std::string before = Ini();
    EXPECT_FALSE(store.DeleteSection("missing", true));
    // t fails because it has no keys; deleting s then leaves only t's empty line.
    EXPECT_FALSE(store.DeleteSection("t", true));
    EXPECT_EQ(Ini(), before);
    EXPECT_TRUE(store.DeleteSection("s", true));
    EXPECT_EQ(Ini(), "\r\n");
}

TEST_F(IniStoreTest, NextSectionWalksInOrderAndCutsNames) {
    IniStore store;
    ASSERT_TRUE(LoadFile(&store, "[#install]\r\nd=1\r\n[zz]\r\nk=1\r\n[+home]\r\nk=1\r\n"));
    std::vector<std::string> names;
    // Capacity 3 in a 4-byte buffer cuts names to three characters; "+home" sorts before "zz"
    // because the '+' is ignored.
    char name[4];
    for (const IniSection* s = store.NextSection(nullptr, name, 3); s != nullptr;
         s = store.NextSection(s, name, 3))
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"#in", "+ho", "zz"}));
    name[0] = 'x';
    // Past the last section the result is nullptr and the name is cleared.
    EXPECT_EQ(store.NextSection(&store.Sections().back(), name, 3), nullptr);
    EXPECT_STREQ(name, "");
}

TEST_F(IniStoreTest, EqualNamesAreSeparateEntriesAndTheNewestSortsFirst) {
    IniStore store;
    ASSERT_TRUE(LoadFile(&store, "[Home]\r\nk=1\r\n"));
    // Names equal but for case or '+' become separate sections, and the newest of them sorts
    // first, so the save shows them in the reverse of their creation.
    store.SetValue("+home", "k", "2", false);
    store.SetValue("home", "k", "3", false);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Ini(), "[home]\r\nk=3\r\n\r\n[+home]\r\nk=2\r\n\r\n[Home]\r\nk=1\r\n\r\n");
}

TEST(IniNames, CompareNames) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    };
    // Case is folded, a single leading '+' is skipped ("++a" still sorts before "+a"), some pairs
    // of bytes above 127 compare equal, and bytes above 127 sort after z.
    const Row rows[] = {
        {"a", "B", -1},        {"B", "a", 1},        {"+c", "b", 1},      {"+home", "HOME", 0},
        {"abc", "abcd", -1},   {"", "", 0},          {"\xC4", "\xE4", 0}, {"\xD6x", "\xF6y", -1},
        {"\xDC", "\xFC", 0},   {"\xDF", "\xFC", -1}, {"z", "\xE4", -1},   {"++a", "+a", -1},
        {"#install", "a", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        const int got = CompareNames(row.a, row.b);
        // Only the sign of the comparison is checked, not its size.
        EXPECT_EQ((got > 0) - (got < 0), row.sign);
    }
}

TEST(IniNames, NameHash) {
    // Empty and null both hash to 0, and a fixed expected value pins the function; unlike
    // CompareNames, case and '+' change the hash.
    EXPECT_EQ(NameHash(""), 0u);
    EXPECT_EQ(NameHash(nullptr), 0u);
    EXPECT_EQ(NameHash("data"), 0x49F36547F0C29135ull);
    EXPECT_NE(NameHash("Home"), NameHash("home"));
    EXPECT_NE(NameHash("+home"), NameHash("home"));
}

TEST_F(IniStoreTest, AFailedSaveLeavesTheFileAsItWas) {
    using Step = FailingIniFile::Step;
    const std::string original = "[a]\r\nk=1\r\n\r\n";
    struct Row {
        Step step;
        bool result;
    };
    // The steps run in save order: a failure up to Replace leaves prog.ini as it was; a failed
    // copy still returns true, because the file was already replaced, but the backup stays old.
    const Row rows[] = {{Step::kCreate, false}, {Step::kWrite, false},   {Step::kFlush, false},
                        {Step::kClose, false},  {Step::kReplace, false}, {Step::kCopy, true},
                        {Step::kNone, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.step));
        FailingIniFile files;
        IniStore store(&files);
        ASSERT_TRUE(LoadFile(&store, original));
        // The backup starts from the original each time, so the kCopy row can show it unchanged.
        dir_.Put("data/prog.ini.bak", original);
        store.SetValue("b", "k", "2", false);
        files.failAt = row.step;
        EXPECT_EQ(store.Save(), row.result);
        const std::string saved = "[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n\r\n";
        EXPECT_EQ(Ini(), row.result ? saved : original);
        EXPECT_EQ(Backup(), row.result && row.step != Step::kCopy ? saved : original);
        EXPECT_FALSE(Exists("data/prog.ini.tmp"));
    }
}

TEST_F(IniStoreTest, SaveWritesATempFileAndPutsItInPlace) {
    FailingIniFile files;
    IniStore store(&files);
    ASSERT_TRUE(LoadFile(&store, "[a]\r\nk=1\r\n"));
    ASSERT_TRUE(store.Save());
    // The store builds the paths it hands to the file calls with backslashes, so the recorded
    // calls use them too.
    const std::string ini = dir_.Path() + "\\data\\prog.ini";
    // The calls come in this fixed order: the .tmp file is created, written, flushed and closed,
    // then put in place of prog.ini, which is copied to .bak last.
    EXPECT_EQ(files.calls, (std::vector<std::string>{"Create " + ini + ".tmp", "Write", "Flush",
                                                     "Close", "Replace " + ini + ".tmp " + ini,
                                                     "Copy " + ini + " " + ini + ".bak"}));
}

}  // namespace
