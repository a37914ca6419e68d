// Entry of vorlanek-updater, the Linux edition: the service in the foreground (run), the key
// maker (keygen), the account editor (account add|list|delete) and the status monitor (status).
// Usage errors end with 2 and a usage line, other failures with 1 and one line on stderr.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "common/keyfile/key_maker.h"
#include "common/status/status_message.h"
#include "gui/data/cp1252.h"
#include "gui/data/ini_store.h"
#include "linux/account_command.h"
#include "linux/command_line.h"
#include "linux/status_view.h"
#include "service/config/service_log.h"
#include "service/host/daemon_posix.h"
#include "service/host/update_worker.h"
#include "service/net/address_watch.h"
#include "service/net/stop_event_posix.h"

namespace {

constexpr char kProgram[] = "vorlanek-updater";
// The longest password line ReadPassword takes, in bytes.
constexpr size_t kMaxPasswordLine = 4096;

// Handles every failure that is not a usage error: one line on stderr, prefixed with the program
// name, and exit code 1.
int Fail(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
    return 1;
}

std::string Reason(int error) { return std::strerror(error); }

// The installation folder in full; it must exist. Its paths are later named with backslashes
// (as the Windows installation's), so a folder name with one cannot be served.
bool ResolveFolder(const std::string& given, std::string* folder, std::string* error) {
    char resolved[PATH_MAX];
    // realpath makes the folder absolute and resolves links. A missing folder fails here with the
    // system's reason.
    if (realpath(given.c_str(), resolved) == nullptr) {
        *error = given + ": " + Reason(errno);
        return false;
    }
    struct stat info;
    if (stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = given + ": kein Ordner";
        return false;
    }
    *folder = resolved;
    // The check runs on the resolved path, so a link whose target has a backslash in its name is
    // refused too.
    if (folder->find('\\') != std::string::npos) {
        *error = given + ": ein Ordnername mit \\ geht nicht";
        return false;
    }
    return true;
}

// Files that root makes in the installation belong to the owner of the folder they are in,
// so the daemon's own user can read them.
void GiveToOwnerOf(const std::string& path, const std::string& folder) {
    // Only root can hand files to another owner. Files made by any other user already belong to
    // that user.
    if (geteuid() != 0) return;
    struct stat owner;
    if (stat(folder.c_str(), &owner) != 0) return;
    // A file that does not exist is passed over silently, so callers may name files that can be
    // absent, such as prog.ini.bak. Other errors are only printed.
    if (chown(path.c_str(), owner.st_uid, owner.st_gid) != 0 && errno != ENOENT)
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), Reason(errno).c_str());
}

// --- run -------------------------------------------------------------------------------

// Each log entry as one line on standard error, for the journal.
void MirrorToStandardError(const char* text, size_t length) {
    // Entries arrive in code page 1252 and are converted to UTF-8 for the terminal or journal.
    std::string line = Cp1252ToUtf8(std::string(text, length));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Trailing line ends are dropped and inner ones become spaces, so each entry stays exactly one
    // line.
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    line += '\n';
    // A failed write is ignored, since there is nowhere left to report it.
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

// The handlers only set the stop event or post a reload request.
void OnStopSignal(int) { SignalStopEvent(); }
void OnReloadSignal(int) { PostReloadRequest(); }

bool InstallSignals(std::string* error) {
    struct sigaction action;
    // sa_flags stay zero, so SA_RESTART is not set, and a blocking call interrupted by one of
    // these signals returns EINTR.
    std::memset(&action, 0, sizeof(action));
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnStopSignal;
    // SIGTERM and SIGINT stop the service and SIGHUP asks it to reload. The chain stops at the
    // first failing call, whose errno goes into the message.
    bool ok = sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
    action.sa_handler = OnReloadSignal;
    ok = ok && sigaction(SIGHUP, &action, nullptr) == 0;
    // A peer that closes first must not end the daemon.
    action.sa_handler = SIG_IGN;
    ok = ok && sigaction(SIGPIPE, &action, nullptr) == 0;
    if (!ok) *error = "Signale: " + Reason(errno);
    return ok;
}

int Run(const CommandLine& line, const std::string& folder) {
    // The logs folder is made with mode 0750. Only a folder made by this call is handed to the
    // installation's owner; an existing one keeps its owner, and a failed mkdir is ignored here.
    const std::string logs = folder + "/logfiles";
    if (mkdir(logs.c_str(), 0750) == 0) GiveToOwnerOf(logs, folder);
    // The log path and mirror are set first, so anything logged afterwards reaches both the file
    // and stderr.
    SetLogPath((logs + "/service.log").c_str());
    SetLogMirror(MirrorToStandardError);
    SetInstallFolder(folder.c_str());

    std::string error;
    // The stop event must exist before the signal handlers are installed, since OnStopSignal
    // signals it.
    if (!CreateStopEvent() || !PrepareWake()) return Fail("eventfd: " + Reason(errno));
    if (!InstallSignals(&error)) return Fail(error);

    const std::string socket = StatusSocketPath(line);
    // Only the default socket lives outside the installation. Its folder is the path up to the
    // last "/": "/run/a/status.sock" gives "/run/a". A folder that already exists is fine.
    if (!line.dirGiven) {
        // systemd makes this folder (RuntimeDirectory); a start by hand makes it here.
        const std::string run = socket.substr(0, socket.rfind('/'));
        if (mkdir(run.c_str(), 0750) != 0 && errno != EEXIST)
            return Fail(run + ": " + Reason(errno));
    }
    if (!StartStatusServer(socket.c_str(), &error))
        return Fail("Statussocket " + socket + ": " + error);

    RunUpdateWorkerOnPlatform();  // returns once SIGTERM or SIGINT has set the StopEvent
    StopStatusServer();
    return 0;
}

// --- keygen ----------------------------------------------------------------------------

int Keygen(const std::string& folder) {
    const std::string data = folder + "/data";
    struct stat info;
    // Whether data existed is noted before MakeKeyFile runs. Only a data folder that was absent
    // before is handed to the installation's owner.
    const bool dataExisted = stat(data.c_str(), &info) == 0;
    const std::string key = data + "/key.crt";
    const NewKeyResult result = MakeKeyFile(folder.c_str(), &SystemRandom());
    if (!dataExisted) GiveToOwnerOf(data, folder);
    switch (result) {
        case NewKeyResult::kWritten:
            // The new key goes to the owner of data, so the service's user can read it.
            GiveToOwnerOf(key, data);
            std::printf("Neuer Schl\xC3\xBCssel: %s\n", key.c_str());
            return 0;
        case NewKeyResult::kExists:
            // An existing key is a failure for this command, with exit code 1; it is never
            // replaced.
            return Fail(key + " gibt es schon; ein vorhandener Schl\xC3\xBCssel wird nie ersetzt");
        case NewKeyResult::kRandomFailed:
            return Fail("die Zufallsquelle des Systems hat versagt; nichts geschrieben");
        case NewKeyResult::kWriteFailed:
            break;
    }
    return Fail(key + " kann nicht geschrieben werden");
}

// --- account ---------------------------------------------------------------------------

// One line of standard input, without its line end; a terminal does not show it.
bool ReadPassword(std::string* password, std::string* error) {
    // Echo is turned off only when stdin is a terminal whose settings could be read. The prompt
    // goes to stderr so stdout stays free.
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios before;
    if (terminal && tcgetattr(STDIN_FILENO, &before) == 0) {
        termios quiet = before;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        std::fprintf(stderr, "Passwort: ");
        std::fflush(stderr);
        // TCSAFLUSH drops input that was typed but not yet read before echo goes off.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    password->clear();
    bool lineEnd = false;
    bool any = false;
    char c;
    // Reads one byte at a time, so nothing after the first newline is taken from stdin. A line of
    // exactly kMaxPasswordLine bytes plus its newline is accepted. With one byte more, the loop
    // stops at the limit without a line end and the call fails.
    while (read(STDIN_FILENO, &c, 1) == 1) {
        any = true;
        if (c == '\n') {
            lineEnd = true;
            break;
        }
        if (password->size() >= kMaxPasswordLine) break;
        *password += c;
    }
    if (terminal) {
        // The saved settings are restored, and a newline is printed to stderr in place of the one
        // typed without echo.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        std::fprintf(stderr, "\n");
    }
    // A carriage return before the newline, as in a CRLF line, is dropped.
    if (!password->empty() && password->back() == '\r') password->pop_back();
    // An stdin with nothing at all on it is an error. An empty line is accepted here and left to
    // AddAccount to refuse.
    if (!any) {
        *error = "kein Passwort auf der Standardeingabe (eine Zeile)";
        return false;
    }
    if (!lineEnd && password->size() >= kMaxPasswordLine) {
        *error = "die Zeile mit dem Passwort ist zu lang";
        return false;
    }
    return true;
}

// Output is printed even when the command failed, before the error line.
int Report(const CommandResult& result) {
    std::fputs(result.output.c_str(), stdout);
    if (result.exitCode != 0) return Fail(result.error);
    return 0;
}

int Account(const CommandLine& line, const std::string& folder) {
    // The data folder is for the daemon's user and root only; say so rather than call the
    // key damaged.
    const std::string data = folder + "/data";
    // Only a permission error is reported here. Any other access failure, such as a missing
    // folder, is left to the command, whose Open then names the missing key or prog.ini.
    if (access(data.c_str(), X_OK) != 0 && (errno == EACCES || errno == EPERM))
        return Fail(data + ": " + Reason(errno) + " (nur root und der Benutzer des Dienstes)");
    CommandResult result;
    // List changes nothing, so it returns without the ownership step below.
    if (line.command == Command::kAccountList) return Report(ListAccounts(folder));
    if (line.command == Command::kAccountDelete) {
        result = DeleteAccount(folder, line.domain, line.ipv6);
    } else {
        AccountInput input;
        input.domain = line.domain;
        input.user = line.user;
        input.ipv6 = line.ipv6;
        input.ifname = line.ifname;
        std::string error;
        if (!ReadPassword(&input.password, &error)) return Fail(error);
        result = AddAccount(folder, input);
    }
    // After a successful add or delete, a run as root hands prog.ini and its backup back to the
    // data folder's owner. A missing backup is passed over.
    if (result.exitCode == 0) {
        GiveToOwnerOf(data + "/prog.ini", data);
        GiveToOwnerOf(data + "/prog.ini.bak", data);
    }
    return Report(result);
}

// --- status ----------------------------------------------------------------------------

void Print(const std::vector<std::string>& lines) {
    for (const std::string& text : lines) std::printf("%s\n", text.c_str());
    // Flushed after each batch, so a reader on the other end of a pipe sees changes at once.
    std::fflush(stdout);
}

int Status(const CommandLine& line, const std::string& folder) {
    StatusView view;
    // The window's list: the accounts of prog.ini, when it can be read.
    IniStore store;
    // Accounts are picked with the same filter as account list. When prog.ini cannot be read, the
    // view simply starts with none.
    if (store.Load(folder.c_str())) {
        for (const IniSection& section : store.Sections())
            if (!section.name.empty() && section.name[0] != '#' && !section.keys.empty())
                view.AddAccount(section.name);
    }

    const std::string path = StatusSocketPath(line);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, hence >=.
    if (path.size() >= sizeof(address.sun_path)) return Fail(path + ": der Pfad ist zu lang");
    std::strcpy(address.sun_path, path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return Fail(path + ": " + Reason(error) + " (nur root und der Benutzer des Dienstes)");
        return Fail("kein Dienst an " + path + " (" + Reason(error) + ")");
    }

    // The service sends lines of text; pending keeps a partial line across reads.
    std::string pending;
    bool pictureDone = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string text = pending.substr(0, end);
            pending.erase(0, end + 1);
            // The first empty line ends the initial state. Messages before it update the view
            // silently, and then the whole picture is printed once. Without --follow the command
            // ends here with 0; later empty lines go to ParseStatusMessage like any other.
            if (text.empty() && !pictureDone) {
                pictureDone = true;
                Print(view.Picture());
                if (!line.follow) {
                    close(fd);
                    return 0;
                }
                continue;
            }
            ReceivedStatus message;
            // Lines that do not parse are skipped.
            if (!ParseStatusMessage(text.c_str(), text.size(), &message)) continue;
            const std::vector<std::string> changed = view.Show(message);
            // After the picture, only the lines the message changed are printed.
            if (pictureDone) Print(changed);
        }
    }
    close(fd);
    // End of stream or a read error before the empty line means no picture arrived, which is a
    // failure. After the picture, a closed connection ends --follow with 0 and a note on stderr.
    if (!pictureDone) return Fail("der Dienst an " + path + " hat nichts gesagt");
    std::fprintf(stderr, "%s: der Dienst hat die Verbindung beendet\n", kProgram);
    return 0;
}

void Help() {
    const Command commands[] = {Command::kRun,           Command::kKeygen,
                                Command::kAccountAdd,    Command::kAccountList,
                                Command::kAccountDelete, Command::kStatus};
    std::printf("vorlanek-updater %s - Vorlanek RevEve Updater f\xC3\xBCr Linux\n", kVersion);
    // Prints the usage lines of the six commands, in the order of the array.
    for (Command command : commands) std::printf("%s\n", UsageText(command).c_str());
    std::printf("Ohne --dir: %s, Statussocket %s. Mehr: man vorlanek-updater\n",
                kDefaultInstallFolder, kDefaultStatusSocket);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    Command usage;
    // The parser gets only the arguments after the program's name. A usage error ends with 2 and
    // the usage line of the command it concerns.
    if (!ParseCommandLine(argc - 1, argv + 1, &line, &error, &usage)) {
        std::fprintf(stderr, "%s: %s\n%s\n", kProgram, error.c_str(), UsageText(usage).c_str());
        return 2;
    }
    // Help and --version need no folder and are answered before the folder is resolved.
    if (line.command == Command::kHelp) {
        Help();
        return 0;
    }
    if (line.command == Command::kVersion) {
        std::printf("vorlanek-updater %s\n", kVersion);
        return 0;
    }
    std::string folder;
    // Every other command first needs the resolved, existing folder.
    if (!ResolveFolder(line.dir, &folder, &error)) return Fail(error);
    switch (line.command) {
        case Command::kRun:
            return Run(line, folder);
        case Command::kKeygen:
            return Keygen(folder);
        case Command::kStatus:
            return Status(line, folder);
        // The three account commands.
        default:
            return Account(line, folder);
    }
}
