#include <windows.h>

#include <cstring>

#include "common/runtime/program_folder.h"

uint32_t GetProgramPath(char* out, size_t capacity) {
    if (capacity > 0) out[0] = '\0';
    // One byte more than the rule allows, so that a longer path shows as too long instead of
    // being cut; on XP a path that fills the buffer is not terminated either.
    char path[kProgramPathSize + 1];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    if (length == 0) return GetLastError();
    if (length >= kProgramPathSize || length >= capacity) return kErrorInsufficientBuffer;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return 0;
}

uint32_t GetProgramFolder(char* out, size_t capacity) {
    char path[kProgramPathSize];
    const uint32_t error = GetProgramPath(path, sizeof(path));
    if (error != 0) {
        if (capacity > 0) out[0] = '\0';
        return error;
    }
    return FolderOfProgram(path, out, capacity);
}
