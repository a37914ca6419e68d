// Helper of the end-to-end tests, run under Wine beside the service:
//   e2e_tool record        serves the status pipe like the configuration program and prints
//                          every message as one JSON line
//   e2e_tool run PROG ARGS runs a program and prints its full exit code (Wine's own exit
//                          status keeps only the low 8 bits)
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/status/status_message.h"
#include "service/host/status_pipe.h"

namespace {

std::string JsonText(const char* text) {
    if (text == nullptr) return "null";
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 0x20 || *p >= 0x7F) {
            char esc[8];
            snprintf(esc, sizeof(esc), "\\u%04x", *p);
            out += esc;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

int Record() {
    HANDLE pipe = CreateNamedPipeA(kStatusPipeName, PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 1024,
                                   1024, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        printf("{\"error\": %lu}\n", GetLastError());
        return 1;
    }
    printf("{\"ready\": true}\n");
    fflush(stdout);
    for (;;) {
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            Sleep(100);
            continue;
        }
        char encoded[2100];
        DWORD got = 0;
        if (ReadFile(pipe, encoded, sizeof(encoded), &got, nullptr)) {
            static ReceivedStatus status;
            bool valid = ParseStatusMessage(encoded, got, &status);
            DWORD written = 0;
            WriteFile(pipe, valid ? "OK" : "NO", 2, &written, nullptr);
            FlushFileBuffers(pipe);
            std::string raw(encoded, got);
            printf("{\"time\": %lu, \"valid\": %s, \"kind\": %u, \"result\": %u, \"key\": %s, "
                   "\"text\": %s, \"raw\": %s}\n",
                   GetTickCount(), valid ? "true" : "false", status.kind, status.result,
                   JsonText(status.key).c_str(), JsonText(status.text).c_str(),
                   JsonText(raw.c_str()).c_str());
            fflush(stdout);
        }
        DisconnectNamedPipe(pipe);
    }
}

int Run(int argc, char** argv) {
    std::string command;
    for (int i = 2; i < argc; ++i) {
        if (!command.empty()) command += ' ';
        command += std::string("\"") + argv[i] + "\"";
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        printf("create=%lu\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    printf("exit=%lu\n", code);
    fflush(stdout);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "record") return Record();
    if (argc >= 3 && std::string(argv[1]) == "run") return Run(argc, argv);
    fprintf(stderr, "usage: e2e_tool record | run PROGRAM [ARGS...]\n");
    return 2;
}
