#include "gui/data/pipe_server.h"

#include "common/text/format.h"

namespace {

constexpr uint32_t kReconnectPauseMs = 500;
constexpr uint32_t kPollPauseMs = 100;

void Answer(StatusPipeServer& pipe, bool wellFormed) { pipe.Write(wellFormed ? "OK" : "NO", 2); }

// Takes the guard and shows one well-formed message; answered "OK" even when the guard could
// not be taken, since the service only wants to know that somebody listens.
void Handle(PipeServerContext& context, const ReceivedStatus& message) {
    if (context.guard != nullptr && context.guard->Acquire(kListGuardTimeoutMs)) {
        if (!context.ShuttingDown()) ShowStatusMessage(context, message);
        context.guard->Release();
    }
}

// Reads and answers the requests of one client until it leaves or shutdown begins.
void ServeClient(PipeServerContext& context, StatusPipeServer& pipe, Waiter& waiter) {
    char received[kPipeReceiveMax + 1];
    ReceivedStatus message;
    while (!context.ShuttingDown()) {
        uint32_t available = 0;
        if (!pipe.Peek(&available)) {
            uint32_t error = pipe.LastError();
            if (error == kErrorBrokenPipe || error == kErrorPipeNotConnected) return;
            waiter.Sleep(kPollPauseMs);
            continue;
        }
        if (available == 0) {
            waiter.Sleep(kPollPauseMs);
            continue;
        }
        if (context.ShuttingDown()) return;

        uint32_t read = 0;
        const uint32_t wanted = available < kPipeReceiveMax ? available : kPipeReceiveMax;
        bool ok = pipe.Read(received, wanted, &read);
        if (read > kPipeReceiveMax) read = kPipeReceiveMax;
        if (!ok && pipe.LastError() == kErrorMoreData) {
            // A message larger than any the service sends: drop the rest of it and refuse it
            // once, rather than answering its pieces one by one.
            uint32_t more = 0;
            while (!pipe.Read(received, kPipeReceiveMax, &more) &&
                   pipe.LastError() == kErrorMoreData) {
            }
            Answer(pipe, false);
            continue;
        }
        if (read == 0) {
            if (!ok && pipe.LastError() == kErrorBrokenPipe) return;
            waiter.Sleep(kPollPauseMs);
            continue;
        }
        received[read] = '\0';

        const bool wellFormed = ParseStatusMessage(received, read, &message);
        if (wellFormed) Handle(context, message);
        Answer(pipe, wellFormed);
    }
}

}  // namespace

void PipeServerThread(PipeServerContext& context, StatusPipeServer& pipe, Waiter& waiter) {
    StatusHandOver* display = context.display;
    if (!pipe.Create()) {
        char text[64];
        Format(text, sizeof(text), "CreateNamedPipe() error: %u", pipe.LastError());
        if (display != nullptr) display->SetStatusLine(text);
        return;
    }
    if (display != nullptr) display->SetStatusLine("Wait for messages of the service ...");
    context.connectionState = 0;

    while (!context.ShuttingDown()) {
        if (!pipe.Connect()) {
            const uint32_t error = pipe.LastError();
            if (error == kErrorNoData) {
                // The client left before we connected: drop it and wait for the next one.
                if (context.ShuttingDown()) break;
                pipe.Disconnect();
                waiter.Sleep(kReconnectPauseMs);
                continue;
            }
            if (error != kErrorPipeConnected) {
                waiter.Sleep(kReconnectPauseMs);
                continue;
            }
            // A client connected before we asked: serve it like any other.
        }
        if (context.ShuttingDown()) break;

        context.connectionState = 1;
        ServeClient(context, pipe, waiter);
        if (context.ShuttingDown()) break;
        pipe.Flush();
        pipe.Disconnect();
        waiter.Sleep(kReconnectPauseMs);
        if (context.ShuttingDown()) break;
        context.connectionState = 0;
    }

    pipe.Flush();
    pipe.Disconnect();
    pipe.Close();
    if (display != nullptr) display->SetStatusLine("Server stopped");
}
