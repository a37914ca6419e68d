/*
 * Opens the help file, the service log and the provider's site with the shell's "open" verb. The
 * first two are built from the installation folder in fixed buffers, and a path that does not fit
 * opens nothing.
 */
#include "gui/shell/links_win32.h"

#include <shellapi.h>

#include "gui/shell/links.h"

namespace {

void Open(HWND owner, const char* target) {
    ShellExecuteA(owner, "open", target, nullptr, nullptr, SW_SHOWDEFAULT);
}

}  // namespace

void OpenHelp(HWND owner, const char* installDir) {
    // A folder too long for the address opens nothing rather than a cut address.
    char address[kLinkBufferSize];
    if (BuildHelpAddress(installDir, address, sizeof(address))) Open(owner, address);
}

void OpenLogFile(HWND owner, const char* installDir) {
    char path[kLinkBufferSize];
    if (!BuildLogPath(installDir, path, sizeof(path))) return;
    const DWORD attributes = GetFileAttributesA(path);
    // Only an existing plain file is opened: a missing path, or a folder with the log's name, does
    // nothing.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        Open(owner, path);
    }
}

void OpenProviderSite(HWND owner) { Open(owner, kProviderAddress); }
