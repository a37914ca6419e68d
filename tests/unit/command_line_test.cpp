/*
 * Checks ParseServiceCommand and QuotedProgramPath. A switch counts only as the single argument
 * after the program name. "-i", "-u", "-r" and "-s", in either case, map to install, uninstall,
 * start and stop. Any other single argument gives kNothing, and no argument or more than one gives
 * kDispatch. QuotedProgramPath wraps the path in double quotes.
 */
#include "service/host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ServiceCommandLine, SwitchCountsOnlyAsTheSingleArgument) {
    struct Row {
        std::vector<const char*> args;
        ServiceCommand expected;
    };
    const Row rows[] = {
        {{"service.exe"}, ServiceCommand::kDispatch},
        {{"service.exe", "-i"}, ServiceCommand::kInstall},
        {{"service.exe", "-I"}, ServiceCommand::kInstall},
        {{"service.exe", "-u"}, ServiceCommand::kUninstall},
        {{"service.exe", "-U"}, ServiceCommand::kUninstall},
        {{"service.exe", "-r"}, ServiceCommand::kStart},
        {{"service.exe", "-R"}, ServiceCommand::kStart},
        {{"service.exe", "-s"}, ServiceCommand::kStop},
        {{"service.exe", "-S"}, ServiceCommand::kStop},
        {{"service.exe", "-x"}, ServiceCommand::kNothing},
        {{"service.exe", "-is"}, ServiceCommand::kNothing},
        {{"service.exe", "i"}, ServiceCommand::kNothing},
        {{"service.exe", "/i"}, ServiceCommand::kNothing},
        {{"service.exe", ""}, ServiceCommand::kNothing},
        {{"service.exe", "-i", "more"}, ServiceCommand::kDispatch},
    };
    for (const Row& row : rows) {
        std::string trace;
        // Joins the arguments so a failing row shows its whole command line.
        for (const char* a : row.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(row.expected,
                  ParseServiceCommand(static_cast<int>(row.args.size()), row.args.data()));
    }
}

TEST(ServiceCommandLine, QuotedProgramPath) {
    char buf[512];
    ASSERT_TRUE(QuotedProgramPath("C:\\Program Files\\RevEve\\service.exe", buf, sizeof(buf)));
    EXPECT_STREQ("\"C:\\Program Files\\RevEve\\service.exe\"", buf);
    // "C:\a.exe" is 8 characters, so quoted and terminated it needs 11 bytes; with 10 the call
    // fails and leaves an empty string.
    EXPECT_FALSE(QuotedProgramPath("C:\\a.exe", buf, 10));
    EXPECT_STREQ("", buf);
}

}  // namespace
