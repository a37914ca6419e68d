/*
 * Turns service.exe's arguments into a ServiceCommand and quotes the program path for
 * registration, both on plain C strings.
 */
#include "service/host/command_line.h"

#include <cstring>

namespace {

bool SameSwitch(const char* arg, char letter) {
    // Matches only a dash, the letter in either case and the end: "-I" matches, but "-ix" and "/i"
    // do not.
    return arg[0] == '-' && (arg[1] == letter || arg[1] == letter - 'a' + 'A') && arg[2] == '\0';
}

}  // namespace

ServiceCommand ParseServiceCommand(int argc, const char* const* argv) {
    if (argc != 2 || argv[1] == nullptr) return ServiceCommand::kDispatch;
    const char* arg = argv[1];
    if (SameSwitch(arg, 'i')) return ServiceCommand::kInstall;
    if (SameSwitch(arg, 'u')) return ServiceCommand::kUninstall;
    if (SameSwitch(arg, 'r')) return ServiceCommand::kStart;
    if (SameSwitch(arg, 's')) return ServiceCommand::kStop;
    return ServiceCommand::kNothing;
}

bool QuotedProgramPath(const char* programPath, char* out, size_t capacity) {
    size_t length = strlen(programPath);
    if (capacity == 0) return false;
    // The two quotes and the NUL need three bytes beyond the path, so a 10-character path needs a
    // capacity of 13.
    if (length + 3 > capacity) {
        out[0] = '\0';
        return false;
    }
    out[0] = '"';
    memcpy(out + 1, programPath, length);
    out[length + 1] = '"';
    out[length + 2] = '\0';
    return true;
}
