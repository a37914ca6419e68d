// What the update cycle's world does differently on Windows: Winsock, the program's own path,
// and the 60-second wait for the user's session after a system start.
#include <windows.h>
#include <winsock2.h>

#include "common/runtime/program_folder.h"
#include "service/host/system_world.h"

bool SystemUpdateWorld::WaitsForSystemStart() { return true; }

int SystemUpdateWorld::StartWinsock() {
    WSADATA data;
    const int error = WSAStartup(MAKEWORD(2, 2), &data);
    winsockStarted_ = error == 0;
    return error;
}

void SystemUpdateWorld::StopWinsock() {
    if (winsockStarted_) WSACleanup();
    winsockStarted_ = false;
}

uint32_t SystemUpdateWorld::GetModulePath(char* path, size_t size) {
    return GetProgramPath(path, size);
}
