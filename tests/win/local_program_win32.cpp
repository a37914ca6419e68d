// Another local program, as the status pipe tests need one: a process of its own that uses the
// pipe the way a foreign or hostile program could.
//   local_program hold PIPE        opens PIPE as a client and sends nothing
//   local_program send PIPE TEXT   opens PIPE, writes TEXT and never reads the answer
//   local_program own PIPE         creates PIPE first, as a server, and keeps it
// Prints "connected", "ready" or "failed <error>", and "cut off after <ms>" once the server
// has disconnected it; ends after 60 s at the latest.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void Say(const char* format, unsigned long value = 0) {
    std::printf(format, value);
    std::printf("\n");
    std::fflush(stdout);
}

// Waits until the server cuts the connection off (a peek then fails).
int WaitToBeCutOff(HANDLE pipe) {
    const DWORD begin = GetTickCount();
    while (GetTickCount() - begin < 60000) {
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, nullptr, nullptr)) {
            Say("cut off after %lu", GetTickCount() - begin);
            return 0;
        }
        Sleep(20);
    }
    Say("never cut off");
    return 1;
}

int Client(const char* name, const char* text) {
    HANDLE pipe =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        Say("failed %lu", GetLastError());
        return 1;
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    if (text != nullptr) {
        DWORD written = 0;
        WriteFile(pipe, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    }
    Say("connected");
    return WaitToBeCutOff(pipe);
}

int Own(const char* name) {
    // Any number of instances, as a squatter would allow: only the first-instance rule of the
    // real server keeps it from joining this one.
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_WAIT,
                                   PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        Say("failed %lu", GetLastError());
        return 1;
    }
    Say("ready");
    Sleep(60000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return Client(argv[2], nullptr);
    if (argc == 4 && std::strcmp(argv[1], "send") == 0) return Client(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "own") == 0) return Own(argv[2]);
    std::fprintf(stderr, "usage: local_program hold|send|own PIPE [TEXT]\n");
    return 2;
}
