#include "gui/data/pipe_server_win32.h"

#include <windows.h>

#include <new>

#include "gui/data/waiter_win32.h"

namespace {

constexpr DWORD kPipeBufferSize = 1024;
constexpr SIZE_T kThreadStackSize = 4096;

struct ThreadStart {
    PipeServerContext* context;
    const char* pipeName;
};

DWORD WINAPI PipeThreadMain(void* parameter) {
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    SystemStatusPipe pipe(start.pipeName);
    SystemWaiter waiter(false);  // the pipe thread has no window messages
    PipeServerThread(*start.context, pipe, waiter);
    return 0;
}

}  // namespace

bool SystemStatusPipe::Check(bool result) {
    if (result) return true;
    error_ = GetLastError();
    return false;
}

bool SystemStatusPipe::Create() {
    HANDLE pipe = CreateNamedPipeA(name_, PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                   kPipeBufferSize, kPipeBufferSize, 0, nullptr);
    if (!Check(pipe != INVALID_HANDLE_VALUE)) return false;
    pipe_ = pipe;
    return true;
}

bool SystemStatusPipe::Connect() { return Check(ConnectNamedPipe(pipe_, nullptr) != FALSE); }

bool SystemStatusPipe::Peek(uint32_t* available) {
    DWORD total = 0;
    bool ok = Check(PeekNamedPipe(pipe_, nullptr, 0, nullptr, &total, nullptr) != FALSE);
    *available = ok ? total : 0;
    return ok;
}

bool SystemStatusPipe::Read(char* out, uint32_t capacity, uint32_t* read) {
    DWORD got = 0;
    bool ok = Check(ReadFile(pipe_, out, capacity, &got, nullptr) != FALSE);
    *read = got;
    return ok;
}

bool SystemStatusPipe::Write(const char* data, uint32_t length) {
    DWORD written = 0;
    return Check(WriteFile(pipe_, data, length, &written, nullptr) != FALSE);
}

void SystemStatusPipe::Flush() { FlushFileBuffers(pipe_); }

void SystemStatusPipe::Disconnect() { DisconnectNamedPipe(pipe_); }

void SystemStatusPipe::Close() {
    if (pipe_ == nullptr) return;
    CloseHandle(pipe_);
    pipe_ = nullptr;
}

void* StartPipeServer(PipeServerContext* context, const char* pipeName) {
    ThreadStart* start = new (std::nothrow) ThreadStart{context, pipeName};
    if (start == nullptr) return nullptr;
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    HANDLE thread =
        CreateThread(&inheritable, kThreadStackSize, &PipeThreadMain, start, 0, nullptr);
    if (thread == nullptr) delete start;
    return thread;
}

void WakePipeServer(const char* pipeName) {
    HANDLE client = CreateFileA(pipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
}
