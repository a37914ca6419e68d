// Helper of the end-to-end tests, run under Wine beside the service:
//   e2e_tool record        serves the status pipe like the configuration program and prints
//                          every message as one JSON line
//   e2e_tool squat         holds the status pipe's name like a hostile or hung local process:
//                          takes every client, reads its message and never answers
//   e2e_tool run PROG ARGS runs a program and prints its full exit code (Wine's own exit
//                          status keeps only the low 8 bits); only arguments with blanks are
//                          quoted, as on a typed command line (an uninstaller sees no "/S" in
//                          quotes), and "_?=FOLDER" never is: an uninstaller reads it to the end
//                          of the line
//   e2e_tool tree TITLE    waits up to 60 s for a top-level window with that title and prints
//                          how many items its tree view holds (a help viewer's contents)
//   e2e_tool click TITLE ID waits up to 60 s for a top-level window whose title begins with
//                          TITLE and that has a control with that id (6 = Yes, 7 = No in a
//                          message box), and clicks it
#include <windows.h>
// After windows.h: the tree view's class name and messages.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/status/status_message.h"
#include "json_text.h"
#include "service/host/status_pipe.h"

namespace {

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
            printf(
                "{\"time\": %lu, \"valid\": %s, \"kind\": %u, \"result\": %u, \"key\": %s, "
                "\"text\": %s, \"raw\": %s}\n",
                GetTickCount(), valid ? "true" : "false", status.kind, status.result,
                JsonText(status.key).c_str(), JsonText(status.text).c_str(),
                JsonText(raw.c_str()).c_str());
            fflush(stdout);
        }
        DisconnectNamedPipe(pipe);
    }
}

int Squat() {
    bool ready = false;
    for (int held = 0;;) {
        // Every instance stays open and unanswered; the next client gets a new one.
        HANDLE pipe = CreateNamedPipeA(kStatusPipeName, PIPE_ACCESS_DUPLEX,
                                       PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                       PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            printf("{\"error\": %lu}\n", GetLastError());
            return 1;
        }
        if (!ready) {
            printf("{\"ready\": true}\n");
            fflush(stdout);
            ready = true;
        }
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            CloseHandle(pipe);
            Sleep(100);
            continue;
        }
        char encoded[2100];
        DWORD got = 0;
        if (ReadFile(pipe, encoded, sizeof(encoded), &got, nullptr)) {
            printf("{\"time\": %lu, \"squatted\": %d, \"raw\": %s}\n", GetTickCount(), ++held,
                   JsonText(std::string(encoded, got).c_str()).c_str());
            fflush(stdout);
        }
    }
}

int Run(int argc, char** argv) {
    std::string command;
    for (int i = 2; i < argc; ++i) {
        if (!command.empty()) command += ' ';
        const bool blanks = argv[i][0] == '\0' || std::strpbrk(argv[i], " \t") != nullptr;
        if (blanks && std::strncmp(argv[i], "_?=", 3) != 0) {
            command += std::string("\"") + argv[i] + "\"";
        } else {
            command += argv[i];
        }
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

BOOL CALLBACK FindTreeView(HWND window, LPARAM found) {
    char name[64];
    if (GetClassNameA(window, name, sizeof(name)) > 0 && lstrcmpiA(name, WC_TREEVIEWA) == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

int Tree(const char* title) {
    for (int tries = 0; tries < 600; ++tries) {
        HWND top = FindWindowA(nullptr, title);
        HWND tree = nullptr;
        if (top != nullptr) EnumChildWindows(top, FindTreeView, reinterpret_cast<LPARAM>(&tree));
        // TVM_GETCOUNT carries no pointer, so it works across processes.
        const LRESULT count = tree != nullptr ? SendMessageA(tree, TVM_GETCOUNT, 0, 0) : 0;
        if (count > 0) {
            printf("window=1 items=%ld\n", static_cast<long>(count));
            return 0;
        }
        Sleep(100);
    }
    printf("window=%d items=0\n", FindWindowA(nullptr, title) != nullptr ? 1 : 0);
    return 1;
}

struct ButtonSearch {
    const char* title;
    int id;
    HWND button;
};

// Installers' captions may end in a blank, so a title counts when it begins with the text.
BOOL CALLBACK FindButton(HWND window, LPARAM param) {
    ButtonSearch* search = reinterpret_cast<ButtonSearch*>(param);
    char title[256];
    if (GetWindowTextA(window, title, sizeof(title)) > 0 &&
        strncmp(title, search->title, strlen(search->title)) == 0) {
        search->button = GetDlgItem(window, search->id);
        if (search->button != nullptr) return FALSE;
    }
    return TRUE;
}

int Click(const char* title, int id) {
    for (int tries = 0; tries < 600; ++tries) {
        ButtonSearch search = {title, id, nullptr};
        EnumWindows(FindButton, reinterpret_cast<LPARAM>(&search));
        if (search.button != nullptr) {
            PostMessageA(search.button, BM_CLICK, 0, 0);
            printf("clicked=1\n");
            return 0;
        }
        Sleep(100);
    }
    printf("clicked=0\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "record") return Record();
    if (argc >= 2 && std::string(argv[1]) == "squat") return Squat();
    if (argc >= 3 && std::string(argv[1]) == "run") return Run(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "tree") return Tree(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "click") return Click(argv[2], atoi(argv[3]));
    fprintf(stderr,
            "usage: e2e_tool record | squat | run PROGRAM [ARGS...] | tree TITLE\n"
            "       | click TITLE ID\n");
    return 2;
}
