#include "gui/data/pipe_server.h"

#include "common/text/format.h"

namespace {

constexpr uint32_t kReconnectPauseMs = 500;
constexpr uint32_t kPollPauseMs = 100;

bool Answer(StatusPipeServer& pipe, bool wellFormed) {
    return pipe.Write(wellFormed ? "OK" : "NO", 2);
}

// Takes the guard and shows one well-formed message.
void Handle(PipeServerContext& context, const ReceivedStatus& message) {
    if (context.guard != nullptr && context.guard->Acquire(kListGuardTimeoutMs)) {
        if (!context.ShuttingDown()) ShowStatusMessage(context, message);
        context.guard->Release();
    }
}

enum class ClientEnd {
    kLeft,      // the client closed its end
    kDropped,   // silent too long, or did not take its answer: cut off
    kShutdown,  // shutdown began
};

// Reads and answers the requests of one client until it leaves, is dropped, or shutdown begins.
ClientEnd ServeClient(PipeServerContext& context, StatusPipeServer& pipe, Waiter& waiter) {
    char received[kPipeReceiveMax + 1];
    ReceivedStatus message;
    // Any local program may connect; one that sends nothing must not keep the service out.
    uint32_t idleSince = waiter.TickCount();
    while (!context.ShuttingDown()) {
        if (waiter.TickCount() - idleSince >= kPipeClientTimeoutMs) return ClientEnd::kDropped;
        uint32_t available = 0;
        if (!pipe.Peek(&available)) {
            uint32_t error = pipe.LastError();
            if (error == kErrorBrokenPipe || error == kErrorPipeNotConnected)
                return ClientEnd::kLeft;
            waiter.Sleep(kPollPauseMs);
            continue;
        }
        if (available == 0) {
            waiter.Sleep(kPollPauseMs);
            continue;
        }
        if (context.ShuttingDown()) return ClientEnd::kShutdown;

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
            if (!Answer(pipe, false)) return ClientEnd::kDropped;
            idleSince = waiter.TickCount();
            continue;
        }
        if (read == 0) {
            if (!ok && pipe.LastError() == kErrorBrokenPipe) return ClientEnd::kLeft;
            waiter.Sleep(kPollPauseMs);
            continue;
        }
        received[read] = '\0';

        // The answer goes out before the guard is taken and anything is shown: the service
        // only wants to know that somebody listens, and a busy window must not make it think
        // nobody does.
        const bool wellFormed = ParseStatusMessage(received, read, &message);
        const bool answered = Answer(pipe, wellFormed);
        if (wellFormed) Handle(context, message);
        if (!answered) return ClientEnd::kDropped;
        idleSince = waiter.TickCount();
    }
    return ClientEnd::kShutdown;
}

// The pipe, with the remote clients' flag where the system knows it.
bool CreatePipe(StatusPipeServer& pipe) {
    if (pipe.Create(true)) return true;
    return pipe.LastError() == kErrorInvalidParameter && pipe.Create(false);
}

}  // namespace

void PipeServerThread(PipeServerContext& context, StatusPipeServer& pipe, Waiter& waiter) {
    StatusHandOver* display = context.display;
    if (!CreatePipe(pipe)) {
        // Another program took the name first (or, where the pipe's rights refuse us, owns it).
        const uint32_t error = pipe.LastError();
        char text[64];
        Format(text, sizeof(text), "CreateNamedPipe() error: %u", error);
        const bool owned = error == kErrorAccessDenied || error == kErrorPipeBusy;
        if (display != nullptr) display->SetStatusLine(owned ? kTextPipeOwnedByOther : text);
        return;
    }
    if (display != nullptr) display->SetStatusLine("Wait for messages of the service ...");
    context.connectionState = 0;

    while (!context.ShuttingDown()) {
        if (!pipe.Connect()) {
            if (context.ShuttingDown()) break;
            const uint32_t error = pipe.LastError();
            if (error == kErrorNoData) {
                // The client left before we connected: drop it and wait for the next one.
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
        const ClientEnd end = ServeClient(context, pipe, waiter);
        if (end == ClientEnd::kShutdown || context.ShuttingDown()) break;
        if (end == ClientEnd::kDropped) {
            // No flush: it would wait for a client that does not read. The next client, often
            // the service waiting for the pipe, is taken at once.
            pipe.Disconnect();
            context.connectionState = 0;
            continue;
        }
        pipe.Flush();
        pipe.Disconnect();
        waiter.Sleep(kReconnectPauseMs);
        if (context.ShuttingDown()) break;
        context.connectionState = 0;
    }

    // No flush here either: a client still connected need not be reading.
    pipe.Disconnect();
    pipe.Close();
    if (display != nullptr) display->SetStatusLine("Server stopped");
}
