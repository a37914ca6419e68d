/*
 * Runs the service log writer against real files in the temp folder under a fixed clock. The tests
 * cover time stamps, appending while another handle reads the file, trimming the front of a file
 * past 500000 bytes, and leaving a missing folder uncreated. The fixture sets the clock and the
 * log path before each test and resets both afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/text/clock.h"
#include "file_bytes.h"
#include "service/config/service_log.h"
#include "win/temp_path.h"

namespace {

// The stamp expected before each entry for FixedLocalTime, followed by a space.
const std::string kStamp = "07.12.2026 03:17:42 ";

LocalTime FixedLocalTime() { return LocalTime{2026, 12, 7, 3, 17, 42}; }

class ServiceLogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLocalTimeSource(FixedLocalTime);
        path_ = TempPath("vk_service.log");
        // Starts each test without a file left by an earlier run.
        DeleteFileA(path_.c_str());
        SetLogPath(path_.c_str());
    }
    void TearDown() override {
        SetLogPath("");
        SetLocalTimeSource(nullptr);
        DeleteFileA(path_.c_str());
    }
    std::string path_;
};

TEST_F(ServiceLogFileTest, CreatesAppendsAndLetsOthersReadMeanwhile) {
    // A reader holding the file open (shared) does not stop the writer.
    WriteLog("eins\r\n");
    HANDLE reader = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Per the expectation, the leading '-' is not written and a line of 60 dashes follows the
    // entry.
    WriteLog("-zwei %l\r\n", 2u);
    CloseHandle(reader);
    EXPECT_EQ(ReadFileBytes(path_),
              kStamp + "eins\r\n" + kStamp + "zwei 2\r\n" + std::string(60, '-') + "\r\n");
}

TEST_F(ServiceLogFileTest, KeepsExactly500000BytesAndTrims500001) {
    std::string log;
    // Each line is six digits, i % 23 letters and CRLF, 8 to 30 bytes, so it fits line[32].
    for (unsigned i = 0; log.size() < 500001; ++i) {
        char line[32];
        std::snprintf(line, sizeof(line), "%06u%.*s\r\n", i, static_cast<int>(i % 23),
                      "abcdefghijklmnopqrstuvw");
        log += line;
    }
    const std::string at500000 = log.substr(0, 500000);
    ASSERT_TRUE(WriteFileBytes(path_, at500000));
    WriteLog("neu\r\n");
    EXPECT_EQ(ReadFileBytes(path_), at500000 + kStamp + "neu\r\n");

    const std::string at500001 = log.substr(0, 500001);
    ASSERT_TRUE(WriteFileBytes(path_, at500001));
    WriteLog("neu\r\n");
    // After a trim only the lines after the first newline at or past offset 50000 are expected to
    // remain.
    const std::string kept = at500001.substr(at500001.find('\n', 50000) + 1);
    EXPECT_EQ(ReadFileBytes(path_), kept + kStamp + "neu\r\n");
}

TEST_F(ServiceLogFileTest, AMissingDirectoryIsNotCreated) {
    const std::string dir = TempPath("vk_no_such_dir");
    RemoveDirectoryA(dir.c_str());
    SetLogPath((dir + "\\service.log").c_str());
    WriteLog("x\r\n");
    EXPECT_EQ(GetFileAttributesA(dir.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
