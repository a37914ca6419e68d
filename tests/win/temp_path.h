// A path in the system's folder for temporary files, for Windows tests of real files.
#pragma once

#include <windows.h>

#include <string>

inline std::string TempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    return std::string(dir) + name;
}
