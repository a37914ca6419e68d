// What service.exe was asked to do, and the quoted path it registers itself with.
#pragma once

#include <cstddef>

enum class ServiceCommand {
    kDispatch,   // no argument, or two or more: run as the service
    kInstall,    // "-i"
    kUninstall,  // "-u"
    kStart,      // "-r"
    kStop,       // "-s"
    kNothing,    // any other single argument
};

// The switch counts only as the single argument, in any letter case.
ServiceCommand ParseServiceCommand(int argc, const char* const* argv);

// Writes the program's full path in double quotes. Returns false (and an empty text) when it
// does not fit.
bool QuotedProgramPath(const char* programPath, char* out, size_t capacity);
