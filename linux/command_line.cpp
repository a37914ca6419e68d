/*
 * Turns the arguments after the program's name into a CommandLine in two steps. First the opening
 * argument, and for account the second one too, picks the command. Then the remaining arguments
 * are read as options and positionals. AllowedFor decides which options a command takes, so an
 * option that only another command accepts is rejected as unknown. On a usage error
 * ParseCommandLine leaves a one-line reason in *error and the command whose UsageText should
 * follow it.
 */
#include "linux/command_line.h"

#include <cstring>
#include <vector>

namespace {

// The options a command accepts and how many positional arguments it needs; false and 0 mean none.
struct Options {
    bool dir = false;
    bool user = false;
    bool ipv6WithName = false;  // --ipv6 IFNAME
    bool ipv6Flag = false;      // --ipv6
    bool follow = false;
    size_t positional = 0;  // DOMAIN
};

// Every command that reaches option parsing takes --dir. Add needs DOMAIN and takes --user and
// --ipv6 with an interface name; delete needs DOMAIN and takes --ipv6 as a bare flag; status takes
// --follow; run, keygen and list take nothing else.
Options AllowedFor(Command command) {
    Options o;
    o.dir = true;
    switch (command) {
        case Command::kAccountAdd:
            o.user = true;
            o.ipv6WithName = true;
            o.positional = 1;
            break;
        case Command::kAccountDelete:
            o.ipv6Flag = true;
            o.positional = 1;
            break;
        case Command::kStatus:
            o.follow = true;
            break;
        default:
            break;
    }
    return o;
}

// Sets the error and returns false, so it can end a bool expression such as "return ok ||
// Fail(...)".
bool Fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* out, std::string* error,
                      Command* usage) {
    *out = CommandLine();
    *usage = Command::kHelp;
    // An argc of 0 or less gives no arguments at all. usage stays kHelp until a command is known,
    // so an empty or unknown command is followed by the whole help line.
    std::vector<std::string> args(argv, argv + (argc > 0 ? argc : 0));
    if (args.empty()) return Fail(error, "Befehl fehlt");

    size_t next = 1;
    const std::string& first = args[0];
    // Help and --version must stand alone. With anything after them the parse fails, though the
    // command is already set.
    if (first == "--help" || first == "-h" || first == "help") {
        out->command = Command::kHelp;
        return args.size() == 1 || Fail(error, "zu viele Argumente");
    }
    if (first == "--version") {
        out->command = Command::kVersion;
        return args.size() == 1 || Fail(error, "zu viele Argumente");
    }
    if (first == "run") {
        out->command = Command::kRun;
    } else if (first == "keygen") {
        out->command = Command::kKeygen;
    } else if (first == "status") {
        out->command = Command::kStatus;
    } else if (first == "account") {
        // The subcommand is the second argument, so option parsing starts at index 2.
        if (args.size() < 2) return Fail(error, "account braucht add, list oder delete");
        const std::string& what = args[1];
        next = 2;
        if (what == "add") {
            out->command = Command::kAccountAdd;
        } else if (what == "list") {
            out->command = Command::kAccountList;
        } else if (what == "delete") {
            out->command = Command::kAccountDelete;
        } else {
            return Fail(error, "unbekannter Befehl account " + what);
        }
    } else {
        return Fail(error, "unbekannter Befehl " + first);
    }
    *usage = out->command;

    const Options allowed = AllowedFor(out->command);
    std::vector<std::string> positional;
    bool userSeen = false;
    bool ipv6Seen = false;
    bool followSeen = false;
    for (size_t i = next; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        const size_t equals = arg.find('=');
        // Only arguments starting with "--" are split, at the first "=": "--dir=/srv/x" gives the
        // name "--dir" and the value "/srv/x". A single-dash argument keeps its "=".
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            hasValue = true;
        }
        // Takes the option's value from "--name=value" or from the next argument.
        auto takeValue = [&](std::string* into) {
            if (hasValue) {
                *into = value;
            } else {
                // Without "=" the next argument is consumed whatever it looks like, so "--user
                // --dir" takes "--dir" as the user name. i is advanced so the loop skips it.
                if (i + 1 >= args.size()) return false;
                *into = args[++i];
            }
            return true;
        };

        // --dir may be given once. An empty value, from "--dir=" or an empty next argument, is
        // refused.
        if (arg == "--dir" && allowed.dir) {
            if (out->dirGiven) return Fail(error, "--dir ist doppelt angegeben");
            if (!takeValue(&out->dir)) return Fail(error, "--dir braucht einen Ordner");
            if (out->dir.empty()) return Fail(error, "--dir braucht einen Ordner");
            out->dirGiven = true;
        } else if (arg == "--user" && allowed.user) {
            if (userSeen) return Fail(error, "--user ist doppelt angegeben");
            if (!takeValue(&out->user)) return Fail(error, "--user braucht einen Benutzernamen");
            userSeen = true;
        } else if (arg == "--ipv6" && allowed.ipv6WithName) {
            if (ipv6Seen) return Fail(error, "--ipv6 ist doppelt angegeben");
            if (!takeValue(&out->ifname) || out->ifname.empty())
                return Fail(error, "--ipv6 braucht den Namen einer Schnittstelle");
            out->ipv6 = ipv6Seen = true;
        } else if (arg == "--ipv6" && allowed.ipv6Flag && !hasValue) {
            if (ipv6Seen) return Fail(error, "--ipv6 ist doppelt angegeben");
            out->ipv6 = ipv6Seen = true;
        } else if (arg == "--follow" && allowed.follow && !hasValue) {
            if (followSeen) return Fail(error, "--follow ist doppelt angegeben");
            out->follow = followSeen = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fail(error, "unbekannte Option " + arg);
        } else {
            positional.push_back(args[i]);
        }
    }
    // With too many positionals, the first surplus argument is named. Too few can only happen for
    // add and delete, the commands that need DOMAIN.
    if (positional.size() > allowed.positional)
        return Fail(error, "zu viele Argumente: " + positional[allowed.positional]);
    if (positional.size() < allowed.positional) return Fail(error, "der Domainname fehlt");
    if (allowed.positional > 0) out->domain = positional[0];
    // --user must be given for add, although an empty value such as "--user=" passes here.
    if (out->command == Command::kAccountAdd && !userSeen) return Fail(error, "--user USER fehlt");
    return true;
}

std::string UsageText(Command command) {
    const std::string p = "Aufruf: vorlanek-updater ";
    switch (command) {
        case Command::kRun:
            return p + "run [--dir DIR]";
        case Command::kKeygen:
            return p + "keygen [--dir DIR]";
        case Command::kAccountAdd:
            return p +
                   "account add DOMAIN --user USER [--ipv6 IFNAME] [--dir DIR]  "
                   "(Passwort auf der Standardeingabe)";
        case Command::kAccountList:
            return p + "account list [--dir DIR]";
        case Command::kAccountDelete:
            return p + "account delete DOMAIN [--ipv6] [--dir DIR]";
        case Command::kStatus:
            return p + "status [--dir DIR] [--follow]";
        case Command::kVersion:
            return p + "--version";
        // kHelp leaves the switch for the overview line below.
        case Command::kHelp:
            break;
    }
    return p +
           "run|keygen|account add|account list|account delete|status [...] "
           "(siehe man vorlanek-updater)";
}

// Trailing slashes of DIR are dropped, so "/srv/x/" gives "/srv/x/status.sock". Without --dir the
// fixed default socket is used, whatever dir holds.
std::string StatusSocketPath(const CommandLine& line) {
    if (!line.dirGiven) return kDefaultStatusSocket;
    std::string dir = line.dir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + "/status.sock";
}
