#include <windows.h>

#include "common/runtime/scoped_handle_win32.h"
#include "common/status/status_message.h"
#include "service/host/status_pipe.h"
#include "service/net/stop_event.h"

bool GuiListening = true;

namespace {

constexpr DWORD kConnectTimeoutMs = 2000;  // waiting for a free pipe instance
constexpr DWORD kAnswerTimeoutMs = 2000;   // writing the message and reading the answer
constexpr DWORD kBusySliceMs = 250;        // a stop request ends the wait for an instance early
constexpr DWORD kPauseMs = 1000;
constexpr DWORD kAnswerSize = 63;

const char* pipeName = kStatusPipeName;

DWORD Elapsed(DWORD since) { return GetTickCount() - since; }

// Opens the pipe, waiting for a busy instance up to kConnectTimeoutMs. Whoever created the
// pipe may only identify us, never act as the service's account.
HANDLE OpenPipe() {
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE pipe = CreateFileA(
            pipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) return pipe;
        if (GetLastError() != ERROR_PIPE_BUSY) return INVALID_HANDLE_VALUE;
        const DWORD waited = Elapsed(start);
        if (waited >= kConnectTimeoutMs || StopRequested()) return INVALID_HANDLE_VALUE;
        const DWORD left = kConnectTimeoutMs - waited;
        // Fails at once when the pipe has gone meanwhile; the next CreateFileA tells.
        WaitNamedPipeA(pipeName, left < kBusySliceMs ? left : kBusySliceMs);
    }
}

// Runs one overlapped read or write to its end, at most until the deadline or a stop.
// Returns the bytes moved; 0 when it failed, timed out or was stopped (the I/O is then
// cancelled and finished before the buffer goes out of scope).
DWORD FinishIo(HANDLE pipe, BOOL started, OVERLAPPED* io, DWORD start, bool* moreData) {
    DWORD moved = 0;
    if (started) {
        GetOverlappedResult(pipe, io, &moved, FALSE);
        return moved;
    }
    DWORD error = GetLastError();
    if (error == ERROR_MORE_DATA) {
        *moreData = true;
        GetOverlappedResult(pipe, io, &moved, FALSE);
        return moved;
    }
    if (error != ERROR_IO_PENDING) return 0;

    const DWORD waited = Elapsed(start);
    const DWORD left = waited < kAnswerTimeoutMs ? kAnswerTimeoutMs - waited : 0;
    // Without a StopEvent only the I/O counts.
    HANDLE events[2] = {io->hEvent, static_cast<HANDLE>(StopEventHandle())};
    const DWORD count = events[1] != nullptr ? 2 : 1;
    if (WaitForMultipleObjects(count, events, FALSE, left) == WAIT_OBJECT_0) {
        if (GetOverlappedResult(pipe, io, &moved, FALSE)) return moved;
        if (GetLastError() == ERROR_MORE_DATA) {
            *moreData = true;
            return moved;
        }
        return 0;
    }
    CancelIo(pipe);
    GetOverlappedResult(pipe, io, &moved, TRUE);
    return 0;
}

// One bounded exchange: the message out, the answer in. Returns the answer's length; 0 when
// nobody listens, the listener stays silent or busy, or a stop was requested.
DWORD Exchange(const char* message, DWORD length, char* answer) {
    const ScopedHandle pipe(OpenPipe());
    if (!pipe.Valid()) return 0;
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr);

    // Declared after the pipe, so the I/O's event goes first.
    const ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!event.Valid()) return 0;
    OVERLAPPED io = {};
    io.hEvent = event.get();
    const DWORD start = GetTickCount();
    bool moreData = false;
    DWORD moved = 0;
    BOOL done = WriteFile(pipe.get(), message, length, &moved, &io);
    if (FinishIo(pipe.get(), done, &io, start, &moreData) != length) return 0;
    ResetEvent(io.hEvent);
    done = ReadFile(pipe.get(), answer, kAnswerSize, &moved, &io);
    // A longer answer is still an answer.
    return FinishIo(pipe.get(), done, &io, start, &moreData);
}

}  // namespace

void SetStatusPipeName(const char* name) { pipeName = name != nullptr ? name : kStatusPipeName; }

int SendStatusList(StatusCode code, const char* key, const char* format, FormatArgList args) {
    if (!GuiListening) return 0;

    uint8_t message[kStatusBufferSize];
    size_t length = BuildStatusMessageList(message, code, key, format, args);
    if (length == 0) return 0;
    char encoded[kStatusBufferSize];
    size_t encodedLength = HexEncode(message, length, encoded, kStatusBufferSize - 1);

    char answer[kAnswerSize + 1] = {};
    DWORD answerLength = Exchange(encoded, static_cast<DWORD>(encodedLength), answer);
    if (answerLength > kAnswerSize) answerLength = kAnswerSize;
    answer[answerLength] = '\0';
    if (answerLength == 0) GuiListening = false;

    // Paces the messages; a stop request ends the pause at once.
    HANDLE stopEvent = static_cast<HANDLE>(StopEventHandle());
    if (stopEvent != nullptr) {
        WaitForSingleObject(stopEvent, kPauseMs);
    } else {
        Sleep(kPauseMs);
    }
    return static_cast<int>(answerLength);
}
