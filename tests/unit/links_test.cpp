/*
 * Tests BuildHelpAddress and BuildLogPath. Each turns an installation folder into a text written
 * to a fixed buffer and returns false when the result would not fit. The help address turns
 * backslashes into forward slashes and adds a file URL prefix; the log path keeps backslashes. The
 * rows sit on both sides of the length limit. A guarded buffer checks that nothing is written past
 * kLinkBufferSize.
 */
#include "gui/shell/links.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Row {
    std::string installDir;
    bool helpFits;
    std::string help;  // expected address when it fits
    bool logFits;
    std::string log;
};

TEST(Links, AddressesFromTheInstallationFolder) {
    // "file:///" + "/help/help.chm" take 22 characters, "\logfiles\service.log" 21: with the
    // NUL, a 256-byte buffer takes a folder of 233 characters for the help, 234 for the log.
    const std::string long233 = "C:\\" + std::string(230, 'x');
    const std::string long234 = long233 + "y";
    const std::string long235 = long234 + "z";
    // With its NUL, a 255-character folder fills all 256 bytes alone, leaving no room for either
    // suffix.
    const std::string long255 = "C:\\" + std::string(252, 'x');
    const Row rows[] = {
        {"C:\\Program Files\\X", true, "file:///C:/Program Files/X/help/help.chm", true,
         "C:\\Program Files\\X\\logfiles\\service.log"},
        {long233, true, "file:///C:/" + std::string(230, 'x') + "/help/help.chm", true,
         long233 + "\\logfiles\\service.log"},
        {long234, false, "", true, long234 + "\\logfiles\\service.log"},
        {long235, false, "", false, ""},
        {long255, false, "", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.installDir.size());
        char out[kLinkBufferSize];
        // The fill with '#' lets the string comparison show that a build which does not fit leaves
        // an empty string, not a partial address.
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(row.helpFits, BuildHelpAddress(row.installDir.c_str(), out, sizeof(out)));
        EXPECT_EQ(row.help, out);
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(row.logFits, BuildLogPath(row.installDir.c_str(), out, sizeof(out)));
        EXPECT_EQ(row.log, out);
    }
}

TEST(Links, NeverWritesPastTheBuffer) {
    char guarded[kLinkBufferSize + 8];
    std::memset(guarded, '#', sizeof(guarded));
    const std::string huge(1000, 'd');
    EXPECT_FALSE(BuildHelpAddress(huge.c_str(), guarded, kLinkBufferSize));
    EXPECT_FALSE(BuildLogPath(huge.c_str(), guarded, kLinkBufferSize));
    // An oversized folder still leaves a NUL in the first byte, and every guard byte past the
    // given size keeps its '#'.
    EXPECT_EQ('\0', guarded[0]);
    for (size_t i = kLinkBufferSize; i < sizeof(guarded); ++i) EXPECT_EQ('#', guarded[i]);
}

}  // namespace
