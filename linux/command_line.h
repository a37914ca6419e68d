// The command line of vorlanek-updater: which command, and its arguments.
#pragma once

#include <string>

enum class Command {
    kRun,            // run [--dir DIR]
    kKeygen,         // keygen [--dir DIR]
    kAccountAdd,     // account add DOMAIN --user USER [--ipv6 IFNAME] [--dir DIR]
    kAccountList,    // account list [--dir DIR]
    kAccountDelete,  // account delete DOMAIN [--ipv6] [--dir DIR]
    kStatus,         // status [--dir DIR] [--follow]
    kHelp,           // --help, -h
    kVersion,        // --version
};

constexpr char kDefaultInstallFolder[] = "/var/lib/vorlanek-updater";
constexpr char kDefaultStatusSocket[] = "/run/vorlanek-updater/status.sock";
constexpr char kVersion[] = "1.0.4";

struct CommandLine {
    Command command = Command::kHelp;
    std::string dir = kDefaultInstallFolder;
    bool dirGiven = false;
    std::string domain;  // account add, account delete
    std::string user;    // account add
    std::string ifname;  // account add --ipv6
    bool ipv6 = false;   // account add --ipv6 IFNAME, account delete --ipv6
    bool follow = false;
};

// Reads the arguments after the program's name. False for a usage error: *error says what is
// wrong in one line, and *usage names the command whose usage line fits (kHelp: all of them).
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* out, std::string* error,
                      Command* usage);

// The usage line of one command ("Aufruf: vorlanek-updater ..."); for kHelp the whole help.
std::string UsageText(Command command);

// Where the daemon serving the folder listens: DIR/status.sock when --dir was given, the
// system's run folder otherwise.
std::string StatusSocketPath(const CommandLine& line);
