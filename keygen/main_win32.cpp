// Entry of keygen.exe, run by the installer: writes a new data\key.crt for an installation.
//   keygen [INSTALLDIR]     (without an argument: the folder of keygen.exe)
// Exit code 0 when a key was written, 1 when one exists and was kept, 2 on failure.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "common/keyfile/key_maker.h"
#include "common/runtime/program_folder.h"
#include "common/runtime/xp_compat.h"

int main(int argc, char** argv) {
    InitXpCompat();
    char dir[MAX_PATH];
    if (argc > 1) {
        std::snprintf(dir, sizeof(dir), "%s", argv[1]);
    } else if (GetProgramFolder(dir, sizeof(dir)) != 0) {
        std::fprintf(stderr, "keygen: the program's own folder is unknown\n");
        return 2;
    }
    const size_t length = std::strlen(dir);
    if (length > 0 && (dir[length - 1] == '\\' || dir[length - 1] == '/')) dir[length - 1] = '\0';

    switch (MakeKeyFile(dir, &SystemRandom())) {
        case NewKeyResult::kWritten:
            std::printf("keygen: wrote %s\\data\\key.crt\n", dir);
            return 0;
        case NewKeyResult::kExists:
            std::printf("keygen: %s\\data\\key.crt exists and is kept\n", dir);
            return 1;
        case NewKeyResult::kRandomFailed:
            std::fprintf(stderr, "keygen: the system's random source failed\n");
            return 2;
        case NewKeyResult::kWriteFailed:
            break;
    }
    std::fprintf(stderr, "keygen: cannot write %s\\data\\key.crt\n", dir);
    return 2;
}
