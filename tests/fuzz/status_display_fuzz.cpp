// The configuration program's side of the status pipe: its server loop reads any client's
// messages (the input, split at NUL bytes), answers each and shows the well-formed ones on a
// status display with a few accounts. Each message read whole gets one answer, "OK" exactly
// when the decoder accepts it.
#include <atomic>

#include "common/status/status_message.h"
#include "fakes/fake_status_screen.h"
#include "fakes/scripted_pipe.h"
#include "fakes/virtual_waiter.h"
#include "fuzz_support.h"
#include "gui/data/pipe_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> messages;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (p < end && messages.size() < 16) {
        const char* nul = static_cast<const char*>(std::memchr(p, '\0', end - p));
        const char* stop = nul != nullptr ? nul : end;
        messages.emplace_back(p, stop);
        p = nul != nullptr ? nul + 1 : end;
    }

    std::atomic<bool> shuttingDown{false};
    VirtualWaiter waiter;
    FakeStatusScreen screen;
    for (const char* key : {"demo.example.org", "+home6.example.org", "x"}) {
        FakeStatusScreen::Entry entry;
        entry.key = key;
        screen.items.push_back(entry);
    }
    FakeListGuard guard;
    StatusHandOver display(&screen, &shuttingDown);
    PipeServerContext context;
    context.guard = &guard;
    context.display = &display;
    context.shuttingDown = &shuttingDown;

    ScriptedPipe pipe(shuttingDown, waiter);
    ScriptedPipe::Client client;
    for (const std::string& message : messages)
        if (!message.empty()) client.chunks.push_back(ScriptedPipe::Message(message));
    pipe.clients.push_back(client);
    PipeServerThread(context, pipe, waiter);

    FUZZ_CHECK(!guard.held && guard.acquired == guard.released);
    size_t expected = 0;
    std::vector<std::string> answers;
    for (const std::string& message : messages) {
        if (message.empty()) continue;
        ++expected;
        ReceivedStatus received;
        if (message.size() <= kPipeReceiveMax)
            answers.push_back(ParseStatusMessage(message.data(), message.size(), &received) ? "OK"
                                                                                            : "NO");
        else
            answers.push_back("NO");
    }
    FUZZ_CHECK(pipe.answers.size() == expected);
    FUZZ_CHECK(pipe.answers == answers);
    for (const FakeStatusScreen::Entry& entry : screen.items)
        FUZZ_CHECK(entry.text.find('\0') == std::string::npos);
    return 0;
}
