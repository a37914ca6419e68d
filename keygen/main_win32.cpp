// Entry of keygen.exe, run by the installer at every install and upgrade: writes a new
// data\key.crt for an installation that has none, and gives data\ its protected rights
// (SYSTEM and the administrators only), so that no other local user can read the key and the
// scrambled credentials.
//   keygen [INSTALLDIR]     (without an argument: the folder of keygen.exe)
// Exit code 0 when a key was written, 1 when one exists and was kept, 2 when no key could be
// written, 3 when the key is there but data\ could not be protected.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "common/keyfile/key_maker.h"
#include "common/runtime/program_folder.h"
#include "common/runtime/xp_compat.h"
#include "common/system/folder_protection.h"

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

    int result = 2;
    switch (MakeKeyFile(dir, &SystemRandom())) {
        case NewKeyResult::kWritten:
            std::printf("keygen: wrote %s\\data\\key.crt\n", dir);
            result = 0;
            break;
        case NewKeyResult::kExists:
            std::printf("keygen: %s\\data\\key.crt exists and is kept\n", dir);
            result = 1;
            break;
        case NewKeyResult::kRandomFailed:
            std::fprintf(stderr, "keygen: the system's random source failed\n");
            return 2;
        case NewKeyResult::kWriteFailed:
            std::fprintf(stderr, "keygen: cannot write %s\\data\\key.crt\n", dir);
            return 2;
    }

    char data[MAX_PATH + 8];
    std::snprintf(data, sizeof(data), "%s\\data", dir);
    const uint32_t error = ProtectDataFolder(data);
    if (error != 0) {
        std::fprintf(stderr, "keygen: cannot protect %s (error %u)\n", data,
                     static_cast<unsigned>(error));
        return 3;
    }
    std::printf("keygen: %s is for SYSTEM and the administrators only\n", data);
    return result;
}
