/*
 * Checks WriteLog against MemoryLogFile, reached through SetLogFileAccess, with the local time
 * pinned so each entry starts with the same stamp. The fixture installs the time source, file and
 * path before each test and removes them afterward. It clears the global LogGapPending both times,
 * since the flag would otherwise carry over between tests. The tests cover how a format's leading
 * characters shape an entry, when the path turns logging off, the mirror, cutting to the buffer,
 * trimming an oversize log, LogPathForProgram, and the same writes on a real file.
 */
#include "service/config/service_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakes/memory_log_file.h"
#include "file_bytes.h"
#include "service/config/log_file.h"

namespace {

// What FixedLocalTime gives: day and month padded to two digits, a four-digit year, the time, then
// one space.
const std::string kStamp = "07.12.2026 03:17:42 ";
// The line written after an entry whose format starts with '-'.
const std::string kSeparator = std::string(60, '-') + "\r\n";

LocalTime FixedLocalTime() { return LocalTime{2026, 12, 7, 3, 17, 42}; }

class ServiceLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLocalTimeSource(FixedLocalTime);
        SetLogFileAccess(&file_);
        SetLogPath("C:\\Programs\\Vorlanek\\logfiles\\service.log");
        LogGapPending = false;
    }
    void TearDown() override {
        SetLogFileAccess(nullptr);
        SetLogPath("");
        SetLocalTimeSource(nullptr);
        LogGapPending = false;
    }

    MemoryLogFile file_;
};

TEST_F(ServiceLogTest, EntryShapes) {
    struct Row {
        const char* name;
        const char* format;
        bool gap;
        std::string expected;
    };
    // A leading '-' is dropped and adds the separator after the entry; a CR LF right after it, or
    // at the very start, moves in front of the stamp; a pending gap puts one more CR LF in front.
    // Only these positions count, so a lone CR or a later '-' stays message text.
    const std::vector<Row> rows = {
        {"plain", "Update: %s ...\r\n", false, kStamp + "Update: x.example ...\r\n"},
        {"separator after the entry", "-Der RevEve Dienst wurde beendet\r\n", false,
         kStamp + "Der RevEve Dienst wurde beendet\r\n" + kSeparator},
        {"leading CR LF before the stamp", "\r\nCheck %s\r\n", false,
         "\r\n" + kStamp + "Check x.example\r\n"},
        {"separator and leading CR LF", "-\r\nEnde\r\n", false,
         "\r\n" + kStamp + "Ende\r\n" + kSeparator},
        {"a lone CR is message text", "\rx", false, kStamp + "\rx"},
        {"CR LF after text is no marker", "a-\r\n", false, kStamp + "a-\r\n"},
        {"gap before the entry", "Pass\r\n", true, "\r\n" + kStamp + "Pass\r\n"},
        {"gap and leading CR LF", "-\r\nPass\r\n", true,
         "\r\n\r\n" + kStamp + "Pass\r\n" + kSeparator},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        file_.bytes = "old\r\n";
        LogGapPending = row.gap;
        WriteLog(row.format, "x.example");
        EXPECT_EQ(file_.bytes, "old\r\n" + row.expected);
        // Every write clears the gap flag and closes the file again, so no entry leaves the file
        // open.
        EXPECT_FALSE(LogGapPending);
        EXPECT_FALSE(file_.open);
        EXPECT_EQ(file_.lastPath, "C:\\Programs\\Vorlanek\\logfiles\\service.log");
    }
}

TEST_F(ServiceLogTest, GapOnlyOnceAndNoLineEndOfItsOwn) {
    LogGapPending = true;
    WriteLog("one");
    WriteLog("two %l\r\n", 7u);
    // The gap's CR LF goes only before the first entry, and no line end is added, so "one" runs
    // straight into the next stamp; %l prints 7u as 7.
    EXPECT_EQ(file_.bytes, "\r\n" + kStamp + "one" + kStamp + "two 7\r\n");
}

TEST_F(ServiceLogTest, NothingHappensWithoutAPath) {
    SetLogPath("");
    WriteLog("x\r\n");
    SetLogPath(("C:\\" + std::string(252, 'd')).c_str());  // 255 characters still fit
    EXPECT_EQ(std::string(LogPath()).size(), 255u);
    SetLogPath(("C:\\" + std::string(253, 'd')).c_str());  // 256 do not: logging goes off
    EXPECT_STREQ(LogPath(), "");
    WriteLog("x\r\n");
    EXPECT_EQ(file_.opens, 0);
    EXPECT_EQ(file_.bytes, "");
}

TEST_F(ServiceLogTest, AFailedOpenLosesThatEntryOnly) {
    file_.failOpen = true;
    WriteLog("lost\r\n");
    file_.failOpen = false;
    WriteLog("kept\r\n");
    EXPECT_EQ(file_.bytes, kStamp + "kept\r\n");
}

std::vector<std::string> mirrored;
void Mirror(const char* text, size_t length) { mirrored.emplace_back(text, length); }

TEST_F(ServiceLogTest, TheMirrorGetsEachMessageWhileTheLogIsOn) {
    mirrored.clear();
    SetLogMirror(Mirror);
    LogGapPending = true;
    WriteLog("-\r\nDer RevEve Dienst wurde beendet\r\n");
    file_.failOpen = true;  // the journal still gets what the file cannot take
    WriteLog("%l Update: %s failed - updates are closed one hour", 401, "x.example");
    SetLogPath("");
    WriteLog("log off\r\n");
    SetLogMirror(nullptr);
    // The mirror gets the bare message, without stamp, gap, leading markers or separator, even
    // when the file cannot be opened, but nothing once the path is empty.
    EXPECT_EQ(mirrored, (std::vector<std::string>{
                            "Der RevEve Dienst wurde beendet\r\n",
                            "401 Update: x.example failed - updates are closed one hour"}));
    EXPECT_EQ(file_.bytes, "\r\n\r\n" + kStamp + "Der RevEve Dienst wurde beendet\r\n" +
                               kSeparator);
}

TEST_F(ServiceLogTest, AnOverlongMessageIsCutToTheBuffer) {
    const std::string text(10000, 'a');
    WriteLog("%s", text);
    // The stamp counts toward the cut: the whole entry, not just the message, is held to 8191
    // bytes.
    ASSERT_EQ(file_.bytes.size(), 8191u);
    EXPECT_EQ(file_.bytes.substr(0, kStamp.size()), kStamp);
}

// A log of the given size made of numbered lines of varying length.
std::string LogOfSize(size_t size) {
    std::string log;
    for (unsigned i = 0; log.size() < size; ++i) {
        char line[64];
        // The precision applies to an empty string, so nothing is printed there; the run of x
        // follows the CR LF and so begins the next line, e.g. i = 2 gives "00002 \r\n" then "xx".
        std::snprintf(line, sizeof(line), "%05u %.*s\r\n", i, static_cast<int>(i % 37), "");
        log += line;
        log.append(i % 37, 'x');
    }
    log.resize(size);
    return log;
}

TEST_F(ServiceLogTest, TrimsOnlyAbove500000Bytes) {
    const std::string entry = kStamp + "neu\r\n";

    file_.bytes = LogOfSize(500000);
    std::string expected = file_.bytes + entry;
    WriteLog("neu\r\n");
    EXPECT_EQ(file_.bytes, expected);

    struct Row {
        const char* name;
        size_t lineEndAt;  // where the first LF or NUL at or after offset 50000 is put
        char lineEnd;
    };
    const Row rows[] = {
        {"LF exactly at 50000", 50000, '\n'},
        {"LF further on", 50123, '\n'},
        {"NUL ends the line too", 50007, '\0'},
        {"LF just before the end", 500000, '\n'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string log(500001, 'z');
        log[49999] = '\n';  // a line end before offset 50000 does not count
        log[row.lineEndAt] = row.lineEnd;
        for (size_t i = row.lineEndAt + 100; i < log.size(); i += 80) log[i] = '\n';
        for (size_t i = 0; i < log.size(); i += 997) log[i] = static_cast<char>('0' + i % 10);
        // Written again last, so neither the extra LFs nor the digits every 997 bytes can replace
        // them.
        log[row.lineEndAt] = row.lineEnd;
        log[49999] = '\n';
        file_.bytes = log;
        WriteLog("-neu\r\n");
        // Everything up to and including the first LF or NUL at or after offset 50000 is dropped;
        // with the LF at 500000, the last byte, nothing old is kept.
        EXPECT_EQ(file_.bytes, log.substr(row.lineEndAt + 1) + entry + kSeparator);
    }
}

TEST_F(ServiceLogTest, AnOversizeLogWithoutLineEndKeepsOnlyTheNewEntry) {
    file_.bytes = std::string(49999, 'a') + "\n" + std::string(600000, 'b');
    WriteLog("neu\r\n");
    EXPECT_EQ(file_.bytes, kStamp + "neu\r\n");
}

TEST(LogPathForProgram, Table) {
    struct Row {
        std::string program;
        std::string expected;
    };
    // The log path replaces the program's file name with logfiles\service.log, 21 characters; 234
    // + 21 = 255 fits, while one more folder character gives 256 and an empty path, as does a
    // program name without a backslash.
    const std::string dir234 = "C:\\" + std::string(231, 'd');  // 234 characters
    const std::vector<Row> rows = {
        {"C:\\Program Files\\Vorlanek\\service.exe",
         "C:\\Program Files\\Vorlanek\\logfiles\\service.log"},
        {"C:\\service.exe", "C:\\logfiles\\service.log"},
        {"service.exe", ""},
        {"", ""},
        {dir234 + "\\service.exe", dir234 + "\\logfiles\\service.log"},
        {dir234 + "d\\service.exe", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program);
        EXPECT_EQ(LogPathForProgram(row.program.c_str()), row.expected);
    }
    EXPECT_EQ(LogPathForProgram(nullptr), "");
}

// The native file stand-in: created when missing, appended to, trimmed in place.
TEST(ServiceLogFile, WritesARealFile) {
    char pattern[] = "/tmp/vk_log_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/service.log";
    SetLocalTimeSource(FixedLocalTime);
    SetLogPath(path.c_str());
    WriteLog("eins\r\n");
    WriteLog("-zwei\r\n");
    EXPECT_EQ(ReadFileBytes(path), kStamp + "eins\r\n" + kStamp + "zwei\r\n" + kSeparator);

    // 500001 bytes is over the limit, so the real file is trimmed the same way as the in-memory
    // one.
    const std::string log = LogOfSize(500001);
    ASSERT_TRUE(WriteFileBytes(path, log));
    WriteLog("drei\r\n");
    EXPECT_EQ(ReadFileBytes(path), log.substr(log.find('\n', 50000) + 1) + kStamp + "drei\r\n");

    SetLogPath("");
    SetLocalTimeSource(nullptr);
    std::system((std::string("rm -rf ") + pattern).c_str());
}

}  // namespace
