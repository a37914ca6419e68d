/*
 * Cuts a program path at its last backslash: "C:\prog\service.exe" gives "C:\prog", 7 characters,
 * which needs a capacity of at least 8.
 */
#include "common/runtime/program_folder.h"

#include <cstring>

uint32_t FolderOfProgram(const char* programPath, char* out, size_t capacity) {
    if (capacity > 0) out[0] = '\0';
    const char* slash = programPath != nullptr ? std::strrchr(programPath, '\\') : nullptr;
    if (slash == nullptr) return kErrorBadPathName;
    const size_t length = static_cast<size_t>(slash - programPath);
    if (length >= capacity) return kErrorInsufficientBuffer;
    std::memcpy(out, programPath, length);
    out[length] = '\0';
    return 0;
}
