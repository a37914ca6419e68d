/*
 * Backs the status pipe with a Windows named pipe in overlapped mode and starts the thread that
 * runs PipeServerThread on it. Create refuses a name already served, then makes the single first
 * instance under the descriptor built from kStatusPipeSecurity. Connect, Read and Write start
 * overlapped calls on one shared manual-reset event and wait in Finish, which polls in 100 ms
 * slices so shutdown is noticed. Each failure stores its error number in error_.
 */
#include "gui/data/pipe_server_win32.h"

#include <windows.h>
// After windows.h.
#include <sddl.h>

#include <new>

#include "gui/data/waiter_win32.h"

// The loop compares these constants with GetLastError values, so they must equal the system's
// numbers.
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED && kErrorPipeBusy == ERROR_PIPE_BUSY &&
                  kErrorInvalidParameter == ERROR_INVALID_PARAMETER &&
                  kErrorTimeout == ERROR_TIMEOUT && kErrorBrokenPipe == ERROR_BROKEN_PIPE &&
                  kErrorNoData == ERROR_NO_DATA && kErrorMoreData == ERROR_MORE_DATA,
              "error numbers");

namespace {

constexpr DWORD kPipeBufferSize = 1024;
constexpr SIZE_T kThreadStackSize = 4096;
constexpr DWORD kShutdownCheckMs = 100;
// Vista and later; the headers for XP do not have it.
constexpr DWORD kPipeRejectRemoteClients = 0x00000008;

struct ThreadStart {
    PipeServerContext* context;
    const char* pipeName;
};

DWORD WINAPI PipeThreadMain(void* parameter) {
    // The thread owns the heap block and frees it right after copying; only the name pointer is
    // copied, so that text must outlive the thread.
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    SystemStatusPipe pipe(start.pipeName, start.context->shuttingDown);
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

bool SystemStatusPipe::Create(bool rejectRemote) {
    // A name somebody already serves is not joined. The first-instance flag below says so by
    // itself; this look first also holds where it is not kept (systems before Windows 2000
    // SP2, and Wine).
    if (WaitNamedPipeA(name_, 1) || GetLastError() == ERROR_SEM_TIMEOUT) {
        // Reported as access denied, which the loop shows as kTextPipeOwnedByOther.
        error_ = ERROR_ACCESS_DENIED;
        return false;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!Check(ConvertStringSecurityDescriptorToSecurityDescriptorA(
                   kStatusPipeSecurity, SDDL_REVISION_1, &descriptor, nullptr) != FALSE))
        return false;
    // Made once and kept, so the second Create after error 87 reuses it.
    if (event_ == nullptr) event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!Check(event_ != nullptr)) {
        LocalFree(descriptor);
        return false;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    // The first instance only: a program that took the name before us is not joined.
    HANDLE pipe = CreateNamedPipeA(
        name_, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT |
            (rejectRemote ? kPipeRejectRemoteClients : 0),
        1, kPipeBufferSize, kPipeBufferSize, 0, &attributes);
    const bool created = Check(pipe != INVALID_HANDLE_VALUE);
    // The descriptor is only needed while creating; it is freed on success and failure alike.
    LocalFree(descriptor);
    if (!created) return false;
    pipe_ = pipe;
    return true;
}

bool SystemStatusPipe::Finish(bool started, void* overlappedIo, uint32_t timeoutMs,
                              uint32_t* transferred) {
    OVERLAPPED* overlapped = static_cast<OVERLAPPED*>(overlappedIo);
    if (!started) {
        const DWORD error = GetLastError();
        // A message longer than the buffer: its first part is read, GetOverlappedResult tells.
        if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) {
            error_ = error;
            return false;
        }
        // In slices, so that a shutdown is seen while the other side does nothing.
        for (DWORD waited = 0; error == ERROR_IO_PENDING;) {
            if (WaitForSingleObject(overlapped->hEvent, kShutdownCheckMs) == WAIT_OBJECT_0) break;
            waited += kShutdownCheckMs;
            const bool stopping = shuttingDown_ != nullptr && shuttingDown_->load();
            // waited counts slices: a 2000 ms limit ends after 20 unanswered waits of 100 ms.
            if (stopping || (timeoutMs != kWaitForever && waited >= timeoutMs)) {
                // The OVERLAPPED lives on the caller's stack, so after cancelling, the call waits
                // for the operation to end before returning.
                CancelIo(pipe_);
                DWORD done = 0;
                if (GetOverlappedResult(pipe_, overlapped, &done, TRUE)) break;  // just made it
                error_ = stopping ? ERROR_OPERATION_ABORTED : ERROR_TIMEOUT;
                return false;
            }
        }
    }
    DWORD done = 0;
    const bool ok = Check(GetOverlappedResult(pipe_, overlapped, &done, FALSE) != FALSE);
    if (transferred != nullptr) *transferred = done;
    return ok;
}

// No time limit, so only shutdown ends the wait. A client that connected first makes this fail
// with ERROR_PIPE_CONNECTED, which the loop treats as connected.
bool SystemStatusPipe::Connect() {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_;
    return Finish(ConnectNamedPipe(pipe_, &overlapped) != FALSE, &overlapped, kWaitForever,
                  nullptr);
}

bool SystemStatusPipe::Peek(uint32_t* available) {
    DWORD total = 0;
    bool ok = Check(PeekNamedPipe(pipe_, nullptr, 0, nullptr, &total, nullptr) != FALSE);
    *available = ok ? total : 0;
    return ok;
}

bool SystemStatusPipe::Read(char* out, uint32_t capacity, uint32_t* read) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_;
    *read = 0;
    // On ERROR_MORE_DATA, read still gets the part received, and the false result lets the loop
    // drain the rest.
    return Finish(ReadFile(pipe_, out, capacity, nullptr, &overlapped) != FALSE, &overlapped,
                  kPipeClientTimeoutMs, read);
}

bool SystemStatusPipe::Write(const char* data, uint32_t length) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_;
    return Finish(WriteFile(pipe_, data, length, nullptr, &overlapped) != FALSE, &overlapped,
                  kPipeClientTimeoutMs, nullptr);
}

void SystemStatusPipe::Flush() { FlushFileBuffers(pipe_); }

void SystemStatusPipe::Disconnect() { DisconnectNamedPipe(pipe_); }

// Handles are reset to null so a later Close does not close them again.
void SystemStatusPipe::Close() {
    if (pipe_ != nullptr) CloseHandle(pipe_);
    if (event_ != nullptr) CloseHandle(event_);
    pipe_ = nullptr;
    event_ = nullptr;
}

void* StartPipeServer(PipeServerContext* context, const char* pipeName) {
    ThreadStart* start = new (std::nothrow) ThreadStart{context, pipeName};
    if (start == nullptr) return nullptr;
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    HANDLE thread =
        CreateThread(&inheritable, kThreadStackSize, &PipeThreadMain, start, 0, nullptr);
    // On failure the thread never runs, so the start block is freed here; the caller owns a
    // returned handle.
    if (thread == nullptr) delete start;
    return thread;
}

// Connecting as a client completes a pending Connect at once rather than at its next 100 ms
// shutdown check.
void WakePipeServer(const char* pipeName) {
    HANDLE client = CreateFileA(pipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
}
