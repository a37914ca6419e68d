// What the update cycle's world does differently on Linux: no Winsock, the installation folder
// named on the command line instead of the program's own, and no wait for a user's session.
#include <cstring>
#include <string>

#include "common/runtime/program_folder.h"
#include "service/host/daemon_posix.h"
#include "service/host/system_world.h"

namespace {

constexpr char kProgramName[] = "vorlanek-updater";

std::string installFolder;

}  // namespace

void SetInstallFolder(const char* folder) { installFolder = folder != nullptr ? folder : ""; }

bool SystemUpdateWorld::WaitsForSystemStart() { return false; }

int SystemUpdateWorld::StartWinsock() {
    winsockStarted_ = true;
    return 0;
}

void SystemUpdateWorld::StopWinsock() { winsockStarted_ = false; }

// The cycle takes the installation folder as the part of the program's path before its last
// backslash; the files under it are then named with backslashes, which the Linux file layer
// reads as slashes.
uint32_t SystemUpdateWorld::GetModulePath(char* path, size_t size) {
    const std::string program = installFolder + "\\" + kProgramName;
    if (installFolder.empty() || program.size() >= size) {
        if (size > 0) path[0] = '\0';
        return kErrorInsufficientBuffer;
    }
    std::memcpy(path, program.c_str(), program.size() + 1);
    return 0;
}
