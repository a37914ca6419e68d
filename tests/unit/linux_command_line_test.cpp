/*
 * Tests ParseCommandLine. It turns command words and options into a CommandLine holding the
 * command, folder, domain, user, interface name and the ipv6 and follow flags. On failure it gives
 * an error text and the command whose usage line should be shown. Parse gathers these outputs for
 * each argument list. The rows check accepted forms, rejected forms with their exact messages, and
 * how StatusSocketPath places the status socket.
 */
#include "linux/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    bool ok;
    CommandLine line;
    std::string error;
    Command usage;
};

// The vector holds no program name, so its first entry is the command word itself.
Parsed Parse(const std::vector<const char*>& args) {
    Parsed p;
    p.ok = ParseCommandLine(static_cast<int>(args.size()), args.data(), &p.line, &p.error,
                            &p.usage);
    return p;
}

TEST(LinuxCommandLine, CommandsAndTheirArguments) {
    struct Row {
        std::vector<const char*> args;
        Command command;
        std::string dir;
        std::string domain, user, ifname;
        bool ipv6, follow;
    };
    // Rows that expect this folder also expect dirGiven to be false.
    const std::string kDefault = kDefaultInstallFolder;
    // Options may come before or after the domain, in either the "--dir d" or "--dir=d" form. For
    // account add, --ipv6 takes an interface name. For account delete, --ipv6 is a bare flag,
    // while --follow belongs to status only.
    const std::vector<Row> rows = {
        {{"run"}, Command::kRun, kDefault, "", "", "", false, false},
        {{"run", "--dir", "/srv/vk"}, Command::kRun, "/srv/vk", "", "", "", false, false},
        {{"run", "--dir=/srv/vk"}, Command::kRun, "/srv/vk", "", "", "", false, false},
        {{"keygen", "--dir", "x"}, Command::kKeygen, "x", "", "", "", false, false},
        {{"account", "add", "home.example.org", "--user", "hans"},
         Command::kAccountAdd, kDefault, "home.example.org", "hans", "", false, false},
        {{"account", "add", "--user=hans", "--ipv6", "eth0", "h.example", "--dir", "d"},
         Command::kAccountAdd, "d", "h.example", "hans", "eth0", true, false},
        {{"account", "list"}, Command::kAccountList, kDefault, "", "", "", false, false},
        {{"account", "delete", "h.example", "--ipv6"},
         Command::kAccountDelete, kDefault, "h.example", "", "", true, false},
        {{"status"}, Command::kStatus, kDefault, "", "", "", false, false},
        {{"status", "--follow", "--dir", "d"}, Command::kStatus, "d", "", "", "", false, true},
        {{"--help"}, Command::kHelp, kDefault, "", "", "", false, false},
        {{"-h"}, Command::kHelp, kDefault, "", "", "", false, false},
        {{"--version"}, Command::kVersion, kDefault, "", "", "", false, false},
    };
    for (const Row& row : rows) {
        std::string trace;
        for (const char* a : row.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        const Parsed p = Parse(row.args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.line.command, row.command);
        EXPECT_EQ(p.line.dir, row.dir);
        // dirGiven must be true exactly when the row's folder differs from the default.
        EXPECT_EQ(p.line.dirGiven, row.dir != kDefault);
        EXPECT_EQ(p.line.domain, row.domain);
        EXPECT_EQ(p.line.user, row.user);
        EXPECT_EQ(p.line.ifname, row.ifname);
        EXPECT_EQ(p.line.ipv6, row.ipv6);
        EXPECT_EQ(p.line.follow, row.follow);
    }
}

TEST(LinuxCommandLine, UsageErrorsNameTheCommandsUsage) {
    struct Row {
        std::vector<const char*> args;
        Command usage;
        const char* error;
    };
    // A missing or unknown command word reports the help usage. An error after a known command
    // reports that command's usage. An empty "--dir=" counts as a missing folder, a repeated
    // option is refused, and the messages are compared word for word.
    const std::vector<Row> rows = {
        {{}, Command::kHelp, "Befehl fehlt"},
        {{"start"}, Command::kHelp, "unbekannter Befehl start"},
        {{"account"}, Command::kHelp, "account braucht add, list oder delete"},
        {{"account", "move"}, Command::kHelp, "unbekannter Befehl account move"},
        {{"run", "--follow"}, Command::kRun, "unbekannte Option --follow"},
        {{"run", "extra"}, Command::kRun, "zu viele Argumente: extra"},
        {{"run", "--dir"}, Command::kRun, "--dir braucht einen Ordner"},
        {{"run", "--dir="}, Command::kRun, "--dir braucht einen Ordner"},
        {{"run", "--dir", "a", "--dir", "b"}, Command::kRun, "--dir ist doppelt angegeben"},
        {{"account", "add", "h.example"}, Command::kAccountAdd, "--user USER fehlt"},
        {{"account", "add", "--user", "u"}, Command::kAccountAdd, "der Domainname fehlt"},
        {{"account", "add", "h.example", "--user"},
         Command::kAccountAdd, "--user braucht einen Benutzernamen"},
        {{"account", "add", "h.example", "--user", "u", "--ipv6"},
         Command::kAccountAdd, "--ipv6 braucht den Namen einer Schnittstelle"},
        {{"account", "add", "h.example", "--user", "u", "--password", "p"},
         Command::kAccountAdd, "unbekannte Option --password"},
        {{"account", "add", "a.example", "b.example", "--user", "u"},
         Command::kAccountAdd, "zu viele Argumente: b.example"},
        {{"account", "delete"}, Command::kAccountDelete, "der Domainname fehlt"},
        {{"account", "delete", "h.example", "--ipv6=eth0"},
         Command::kAccountDelete, "unbekannte Option --ipv6"},
        {{"account", "list", "--user", "u"}, Command::kAccountList, "unbekannte Option --user"},
        {{"status", "--follow", "--follow"}, Command::kStatus, "--follow ist doppelt angegeben"},
        {{"--help", "run"}, Command::kHelp, "zu viele Argumente"},
    };
    for (const Row& row : rows) {
        std::string trace;
        for (const char* a : row.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        const Parsed p = Parse(row.args);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, row.error);
        EXPECT_EQ(p.usage, row.usage);
        // Whichever command an error names, its usage text must begin with the call prefix and be
        // a single line.
        EXPECT_EQ(UsageText(p.usage).rfind("Aufruf: vorlanek-updater ", 0), 0u);
        EXPECT_EQ(UsageText(p.usage).find('\n'), std::string::npos);  // one line
    }
}

TEST(LinuxCommandLine, StatusSocketFollowsTheFolder) {
    CommandLine line;
    // With no folder given, the socket has its own fixed path. Once dirGiven is set, the socket
    // sits in the given folder, and its trailing slash is not doubled.
    EXPECT_EQ(StatusSocketPath(line), "/run/vorlanek-updater/status.sock");
    line.dir = "/srv/vk/";
    line.dirGiven = true;
    EXPECT_EQ(StatusSocketPath(line), "/srv/vk/status.sock");
}

}  // namespace
