/*
 * Builds the help address and the log path by joining a fixed prefix, the installation folder and
 * a file suffix into a caller's buffer. The whole length is checked before formatting, so each
 * result is either complete or an empty string with false. The help address then has its
 * backslashes turned into forward slashes.
 */
#include "gui/shell/links.h"

#include <cstring>

#include "common/runtime/product.h"
#include "common/text/format.h"

namespace {

// Formats "<prefix><installDir><suffix>" into out, refusing (out empty) what would be cut.
bool BuildWhole(const char* prefix, const char* installDir, const char* suffix, char* out,
                size_t capacity) {
    if (capacity == 0) return false;
    out[0] = '\0';
    const size_t wanted = std::strlen(prefix) + std::strlen(installDir) + std::strlen(suffix);
    // The terminator needs a byte too: a 10-character result fits only in a capacity of 11 or
    // more.
    if (wanted >= capacity) return false;
    // A second check: a formatted length other than the counted one also leaves out empty.
    if (Format(out, capacity, "%s%s%s", prefix, installDir, suffix) != wanted) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace

bool BuildHelpAddress(const char* installDir, char* out, size_t capacity) {
    if (!BuildWhole("file:///", installDir, kHelpFileName, out, capacity)) return false;
    for (char* c = out; *c != '\0'; ++c) {
        if (*c == '\\') *c = '/';
    }
    return true;
}

bool BuildLogPath(const char* installDir, char* out, size_t capacity) {
    return BuildWhole("", installDir, kLogFileName, out, capacity);
}
