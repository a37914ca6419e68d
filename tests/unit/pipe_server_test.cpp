/*
 * Drives PipeServerThread through scripted clients on a virtual clock. It checks what the thread
 * answers, what it does on the pipe, how long it sleeps, what it shows and when it takes the list
 * guard. The script ends each run with a shutdown and a wake-up connection, after which the thread
 * disconnects and closes the pipe. Requests are built with the same encoder a sender would use, so
 * valid and malformed hex can sit side by side in one table.
 */
#include "gui/data/pipe_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "fakes/fake_status_screen.h"
#include "fakes/scripted_pipe.h"
#include "fakes/virtual_waiter.h"

namespace {

using Chunk = ScriptedPipe::Chunk;
using Client = ScriptedPipe::Client;
using Strings = std::vector<std::string>;

// Builds a status message in a kStatusBufferSize buffer and hex-encodes it. A null text selects
// the call with no format string. HexEncode's return value gives the length of the string.
std::string Request(uint32_t kind, uint32_t result, const char* key, const char* text) {
    uint8_t message[kStatusBufferSize];
    size_t length = text != nullptr
                        ? BuildStatusMessage(message, MakeStatusCode(kind, result), key, "%s", text)
                        : BuildStatusMessage(message, MakeStatusCode(kind, result), key, nullptr);
    char hex[kStatusBufferSize];
    return std::string(hex, HexEncode(message, length, hex, sizeof(hex)));
}

const std::string kPassDone = Request(15, 0, nullptr, nullptr);  // "5b0f00000000005d"
// It carries the key of the one account the fake screen lists, so the screen item changes; the
// tests expect its image to become 7.
const std::string kSuccess = Request(200, 200, "home.example.org", "200 - ok");

// One pipe thread's surroundings: the scripted pipe on a virtual clock, the status display in
// front of a fake screen that lists one account, and the list guard. Each test has one; a
// table makes a fresh one for each row.
struct PipeBench {
    // The single screen item gives a message with that key somewhere to land. The pipe watches
    // connectionState so it can record its value during a read.
    PipeBench() {
        screen.items = {{"home.example.org"}};
        context.guard = &guard;
        context.display = &display;
        context.shuttingDown = &shuttingDown;
        pipe.connectionState = &context.connectionState;
    }
    void Run() { PipeServerThread(context, pipe, clock); }

    // The declaration order matters. display and pipe are built from references to shuttingDown
    // and clock, and members are initialised in declaration order, so those two must be declared
    // first.
    std::atomic<bool> shuttingDown{false};
    VirtualWaiter clock;
    FakeStatusScreen screen;
    StatusHandOver display{&screen, &shuttingDown};
    FakeListGuard guard;
    PipeServerContext context;
    ScriptedPipe pipe{shuttingDown, clock};
};

class PipeServerTest : public ::testing::Test, protected PipeBench {
  protected:
    using PipeBench::Run;  // not the test's own
};

// The client's second peek finds it gone; the server then flushes, disconnects and pauses 500 ms.
// The second connect is the wake-up that ends the run. The guard is taken once, with
// kListGuardTimeoutMs, to show the message.
TEST_F(PipeServerTest, OneClientOneMessageThenShutdown) {
    pipe.clients.push_back({true, 0, {ScriptedPipe::Message(kPassDone)}});
    Run();
    EXPECT_EQ((Strings{"Wait for messages of the service ...",
                       "Wait for the next message of the service ...", "Server stopped"}),
              screen.statusLines);
    EXPECT_EQ((Strings{"OK"}), pipe.answers);
    EXPECT_EQ((Strings{"create", "connect", "peek", "read", "write OK", "peek", "flush",
                       "disconnect", "connect", "disconnect", "close"}),
              pipe.log);
    EXPECT_EQ(1, pipe.connectionStateWhileReading);
    EXPECT_EQ(1, guard.acquired);
    EXPECT_EQ(1, guard.released);
    EXPECT_EQ(kListGuardTimeoutMs, guard.lastTimeout);
    EXPECT_EQ((std::vector<uint32_t>{500}), clock.sleeps);  // the pause after a client
}

// Access denied and pipe busy both show the text for a name owned by another program, while any
// other code is shown as a number. Before Vista an access-denied result is tried once more without
// the remote flag. No failure ever reaches a connect.
TEST_F(PipeServerTest, CreationFailureIsShownAndEndsTheThread) {
    struct Row {
        const char* what;
        uint32_t error;
        bool beforeVista;
        std::string statusLine;
        Strings log;
    };
    const Row rows[] = {
        {"another program owns the name",
         kErrorAccessDenied,
         false,
         kTextPipeOwnedByOther,
         {"create"}},
        {"another program's instance is busy",
         kErrorPipeBusy,
         false,
         kTextPipeOwnedByOther,
         {"create"}},
        {"any other error", 1450, false, "CreateNamedPipe() error: 1450", {"create"}},
        {"before Vista, owned",
         kErrorAccessDenied,
         true,
         kTextPipeOwnedByOther,
         {"create", "create without the remote flag"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PipeBench bench;
        bench.pipe.createFails = true;
        bench.pipe.createError = row.error;
        bench.pipe.beforeVista = row.beforeVista;
        bench.Run();
        EXPECT_EQ((Strings{row.statusLine}), bench.screen.statusLines);
        EXPECT_EQ(row.log, bench.pipe.log);
    }
}

// Here the second attempt, without the remote flag, succeeds and the client is served as usual.
TEST_F(PipeServerTest, BeforeVistaThePipeIsMadeWithoutTheRemoteClientsFlag) {
    pipe.beforeVista = true;
    pipe.clients.push_back({true, 0, {ScriptedPipe::Message(kPassDone)}});
    Run();
    EXPECT_EQ((Strings{"create", "create without the remote flag", "connect"}),
              Strings(pipe.log.begin(), pipe.log.begin() + 3));
    EXPECT_EQ((Strings{"OK"}), pipe.answers);
}

TEST_F(PipeServerTest, AClientThatKeepsThePipeIsCutOffAndTheNextServedAtOnce) {
    // 30 empty peeks at 100 ms each outlast the 2000 ms limit, so the client is still silent when
    // it is cut off.
    const std::vector<Chunk> silent(30, ScriptedPipe::Nothing());
    std::vector<Chunk> silentAfterItsAnswer = {ScriptedPipe::Message(kPassDone)};
    silentAfterItsAnswer.insert(silentAfterItsAnswer.end(), silent.begin(), silent.end());
    struct Row {
        const char* what;
        Client client;
        Strings answers;
        uint32_t cutOffAfterMs;  // on the virtual clock, from the connection
    };
    const Row rows[] = {
        {"sends nothing", {true, 0, silent}, {}, 2000},
        {"stays after its answer", {true, 0, silentAfterItsAnswer}, {"OK"}, 2000},
        {"does not take its answer",
         {true, 0, {ScriptedPipe::Message(kPassDone)}, false},
         {},
         2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PipeBench bench;
        bench.pipe.clients.push_back(row.client);
        // The service, waiting for the pipe meanwhile.
        bench.pipe.clients.push_back({true, 0, {ScriptedPipe::Message(kSuccess)}});
        bench.Run();

        Strings answers = row.answers;
        answers.push_back("OK");
        EXPECT_EQ(answers, bench.pipe.answers);
        EXPECT_EQ(7, bench.screen.items[0].image) << "the service's message is shown";
        // Cut off without a flush (it would wait for the client) and without the pause.
        const auto first = std::find(bench.pipe.log.begin(), bench.pipe.log.end(), "connect");
        const auto second = std::find(first + 1, bench.pipe.log.end(), "connect");
        ASSERT_NE(second, bench.pipe.log.end());
        EXPECT_EQ("disconnect", *(second - 1));
        EXPECT_EQ(0, std::count(first, second, "flush"));
        uint32_t slept = 0;
        for (uint32_t ms : bench.clock.sleeps) slept += ms;
        // A client that does not take its answer uses up kPipeClientTimeoutMs inside the write,
        // which is not a sleep, so that time is added here. The cut-off client gets no 500 ms
        // pause.
        const uint32_t timedOut = row.client.takesAnswers ? 0 : kPipeClientTimeoutMs;
        EXPECT_EQ(row.cutOffAfterMs + 500, slept + timedOut) << "then 500 after the service";
    }
}

// The answer must already have been written when the guard is first asked for. Otherwise a window
// holding the list would delay the client for the whole time-out.
TEST_F(PipeServerTest, TheAnswerGoesOutBeforeTheGuardIsTaken) {
    // A window thread that holds the list for the whole time-out.
    struct BusyWindow : FakeListGuard {
        ScriptedPipe* pipe = nullptr;
        VirtualWaiter* clock = nullptr;
        Strings answersAtAcquire;
        // Records the answers written so far, advances the virtual clock by the whole time-out and
        // refuses the guard.
        bool Acquire(uint32_t timeoutMs) override {
            answersAtAcquire = pipe->answers;
            clock->now += timeoutMs;
            return false;
        }
    } busy;
    busy.pipe = &pipe;
    busy.clock = &clock;
    context.guard = &busy;
    pipe.clients.push_back({true, 0, {ScriptedPipe::Message(kSuccess)}});
    Run();
    EXPECT_EQ((Strings{"OK"}), busy.answersAtAcquire);
    EXPECT_EQ(0, screen.itemChanges);
}

// A malformed request is answered NO and never shown. The guard is not taken, and only the waiting
// line and "Server stopped" appear, two lines instead of three.
TEST_F(PipeServerTest, RequestsAreAnsweredOkOrNo) {
    struct Row {
        const char* what;
        std::string hex;
        const char* answer;
        bool shown;
    };
    const Row rows[] = {
        {"pass done", kPassDone, "OK", true},
        {"upper-case digits", "5B0F00000000005D", "OK", true},
        {"odd digits", "5b0f00000000005", "NO", false},
        {"not a digit", "5b0f0000000000zd", "NO", false},
        {"no [", "5c0f00000000005d", "NO", false},
        {"no ]", "5b0f00000000005e", "NO", false},
        {"shorter than the header", "5b0f5d", "NO", false},
        {"key length past the end", "5b1b000000c8005d", "NO", false},
        {"text length past the end", "5b1b000000000378795d", "NO", false},
        // More than one read of 1023 characters holds: refused once, the rest dropped.
        {"2046 characters", "5b" + std::string(2042, '0') + "5d", "NO", false},
        {"far too long", "5b" + std::string(5000, '0') + "5d", "NO", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PipeBench bench;
        bench.pipe.clients.push_back({true, 0, {ScriptedPipe::Message(row.hex)}});
        bench.Run();
        EXPECT_EQ((Strings{row.answer}), bench.pipe.answers);
        // The guard is taken only for a request that is shown.
        EXPECT_EQ(row.shown ? 1 : 0, bench.guard.acquired);
        EXPECT_EQ(row.shown ? 3u : 2u, bench.screen.statusLines.size());
    }
}

TEST_F(PipeServerTest, ALongestMessageOfTheServiceIsRead) {
    // 505 bytes: 1010 characters, the most the service sends.
    const std::string text(497 - 17, 't');
    const std::string hex = Request(550, 550, "home.example.org", text.c_str());
    // The asserted size keeps this a test of the longest case: if the message layout changed, the
    // row would no longer reach 1010 characters.
    ASSERT_EQ(1010u, hex.size());
    pipe.clients.push_back({true, 0, {ScriptedPipe::Message(hex)}});
    Run();
    EXPECT_EQ((Strings{"OK"}), pipe.answers);
    EXPECT_EQ(text, screen.items[0].text);
}

// The answer does not depend on the guard. With the guard refused the screen is untouched, and
// nothing is released because nothing was taken.
TEST_F(PipeServerTest, AGuardThatCannotBeTakenStillGetsOk) {
    guard.refuse = true;
    pipe.clients.push_back({true, 0, {ScriptedPipe::Message(kSuccess)}});
    Run();
    EXPECT_EQ((Strings{"OK"}), pipe.answers);
    EXPECT_EQ(0, screen.itemChanges);
    EXPECT_EQ(0, guard.released);
}

TEST_F(PipeServerTest, AMessageIsHandedToTheWindowOnceWithTheGuardHeld) {
    // The window thread is asked once per message, while the pipe thread holds the guard;
    // the change waits in the hand-over until the window applies it.
    std::vector<uint32_t> tokens;
    std::vector<bool> guardHeld;
    // The callback receives one token for each change handed to the window and records whether the
    // guard was held at that moment.
    StatusHandOver posting(&screen, &shuttingDown, [&](uint32_t token) {
        tokens.push_back(token);
        guardHeld.push_back(guard.held);
        return true;
    });
    context.display = &posting;
    pipe.clients.push_back({true, 0, {ScriptedPipe::Message(kSuccess)}});
    Run();
    // "Wait for messages ...", the message, "Server stopped".
    ASSERT_EQ(3u, tokens.size());
    EXPECT_EQ((std::vector<bool>{false, true, false}), guardHeld);
    EXPECT_EQ(0, screen.itemChanges);
    // Applying a token afterwards shows that the change waited in the hand-over until then.
    shuttingDown = false;  // the script ends the run with a shutdown, before the window applies
    EXPECT_TRUE(posting.Apply(tokens[1]));
    EXPECT_EQ(1, screen.itemChanges);
    EXPECT_EQ(7, screen.items[0].image);
    EXPECT_FALSE(guard.held);
}

// The first client's empty chunk costs one 100 ms retry, and then two messages are served on the
// same connection. The second client's "zz" is answered NO. connectionState returns to 0 while the
// server waits again.
TEST_F(PipeServerTest, SeveralMessagesOfOneClientAndSeveralClients) {
    pipe.clients.push_back({true,
                            0,
                            {ScriptedPipe::Nothing(), ScriptedPipe::Message(kPassDone),
                             ScriptedPipe::Message(kSuccess)}});
    pipe.clients.push_back({true, 0, {ScriptedPipe::Message("zz")}});
    Run();
    EXPECT_EQ((Strings{"OK", "OK", "NO"}), pipe.answers);
    EXPECT_EQ(7, screen.items[0].image);
    EXPECT_EQ("200 - ok", screen.items[0].text);
    EXPECT_EQ(0, context.connectionState.load());  // waiting again after the last client
}

// The first client never reports a normal connect; it is scripted with the connect error of each
// row. In every row the served client is followed by the 500 ms pause, and the other sleep comes
// either from that first client or from the retry.
TEST_F(PipeServerTest, ConnectOutcomes) {
    struct Row {
        const char* what;
        uint32_t error;
        Strings answers;
        std::vector<uint32_t> sleeps;
    };
    const Row rows[] = {
        // A client that connected before the server asked is served at once.
        {"already connected", kErrorPipeConnected, {"OK", "OK"}, {500, 500}},
        // A client that left before: dropped, and the next one is served.
        {"client gone", kErrorNoData, {"OK"}, {500, 500}},
        // Anything else is tried again after half a second.
        {"other error", 5, {"OK"}, {500, 500}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PipeBench bench;
        bench.pipe.clients.push_back({false, row.error, {ScriptedPipe::Message(kPassDone)}});
        bench.pipe.clients.push_back({true, 0, {ScriptedPipe::Message(kPassDone)}});
        bench.Run();
        EXPECT_EQ(row.answers, bench.pipe.answers);
        EXPECT_EQ(row.sleeps, bench.clock.sleeps);
        EXPECT_EQ("Server stopped", bench.screen.statusLine);
    }
}

// The shutdown chunk sets the flag in the middle of the first client. The thread stops without
// serving the queued client.
TEST_F(PipeServerTest, NoDataDuringShutdownEndsTheServer) {
    pipe.clients.push_back({true, 0, {ScriptedPipe::Shutdown()}});
    pipe.clients.push_back({false, kErrorNoData, {}});
    Run();
    EXPECT_EQ("Server stopped", screen.statusLine);
    EXPECT_EQ(1u, pipe.clients.size());  // never asked for the next client
}

// A broken pipe or a lost connection, whether on peek or on read, ends the client with only the
// 500 ms pause. Any other error, and an empty peek, waits 100 ms and tries again.
TEST_F(PipeServerTest, PeekAndReadErrors) {
    struct Row {
        const char* what;
        std::vector<Chunk> chunks;
        Strings answers;
        std::vector<uint32_t> sleeps;
    };
    const Row rows[] = {
        {"broken pipe ends the client",
         {ScriptedPipe::PeekError(kErrorBrokenPipe), ScriptedPipe::Message(kPassDone)},
         {},
         {500}},
        {"not connected ends the client",
         {ScriptedPipe::PeekError(kErrorPipeNotConnected), ScriptedPipe::Message(kPassDone)},
         {},
         {500}},
        {"another peek error is tried again",
         {ScriptedPipe::PeekError(5), ScriptedPipe::Message(kPassDone)},
         {"OK"},
         {100, 500}},
        {"nothing there yet",
         {ScriptedPipe::Nothing(), ScriptedPipe::Nothing(), ScriptedPipe::Message(kPassDone)},
         {"OK"},
         {100, 100, 500}},
        {"a read that breaks ends the client",
         {ScriptedPipe::ReadError(kErrorBrokenPipe), ScriptedPipe::Message(kPassDone)},
         {},
         {500}},
        {"another read error is tried again",
         {ScriptedPipe::ReadError(5), ScriptedPipe::Message(kPassDone)},
         {"OK"},
         {100, 500}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PipeBench bench;
        bench.pipe.clients.push_back({true, 0, row.chunks});
        bench.Run();
        EXPECT_EQ(row.answers, bench.pipe.answers);
        EXPECT_EQ(row.sleeps, bench.clock.sleeps);
    }
}

TEST_F(PipeServerTest, ShutdownWhileReadingEndsWithinASecond) {
    pipe.clients.push_back({true,
                            0,
                            {ScriptedPipe::Message(kPassDone), ScriptedPipe::Shutdown(),
                             ScriptedPipe::Message(kSuccess)}});
    Run();
    EXPECT_EQ((Strings{"OK"}), pipe.answers);  // the message after the shutdown is not read
    EXPECT_EQ("Server stopped", screen.statusLine);
    // The shutdown is timed on the virtual clock, so this bounds how long the reading loop takes
    // to notice it.
    EXPECT_LE(pipe.closedAt - pipe.shutdownAt, 1000u);
    EXPECT_EQ("close", pipe.log.back());
}

TEST_F(PipeServerTest, AWakeUpWhileWaitingEndsAtOnce) {
    // With no clients, the first connect is the wake-up, so the pipe is closed at the same virtual
    // instant as the shutdown.
    Run();  // no client: the first connection is the wake-up
    EXPECT_EQ((Strings{"create", "connect", "disconnect", "close"}), pipe.log);
    EXPECT_EQ(0u, pipe.closedAt - pipe.shutdownAt);
    EXPECT_TRUE(pipe.answers.empty());
}

}  // namespace
