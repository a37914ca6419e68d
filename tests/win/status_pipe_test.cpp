#include "service/host/status_pipe.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "service/net/stop_event.h"

namespace {

// One name per test process, so that tests running side by side do not meet.
const std::string kTestPipeName =
    "\\\\.\\pipe\\vk_status_pipe_test_" + std::to_string(GetCurrentProcessId());
const char* const kTestPipe = kTestPipeName.c_str();

// A one-instance pipe server like the configuration program's: reads one message per
// client, records it and answers.
class PipeServer {
  public:
    PipeServer(const char* answer, int clients) : answer_(answer), clients_(clients) {
        pipe_ = CreateNamedPipeA(kTestPipe, PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 1024,
                                 1024, 0, nullptr);
        thread_ = CreateThread(nullptr, 0, &PipeServer::Run, this, 0, nullptr);
    }
    ~PipeServer() {
        WaitForSingleObject(thread_, 10000);
        CloseHandle(thread_);
        CloseHandle(pipe_);
    }
    bool ok() const { return pipe_ != INVALID_HANDLE_VALUE && thread_ != nullptr; }
    std::vector<std::string> Received() {
        WaitForSingleObject(thread_, 10000);
        return received_;
    }

  private:
    static DWORD WINAPI Run(void* self) {
        static_cast<PipeServer*>(self)->Serve();
        return 0;
    }
    void Serve() {
        for (int i = 0; i < clients_; ++i) {
            if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
            char buf[1100];
            DWORD got = 0;
            if (ReadFile(pipe_, buf, sizeof(buf), &got, nullptr)) {
                received_.emplace_back(buf, got);
                DWORD written = 0;
                WriteFile(pipe_, answer_, static_cast<DWORD>(strlen(answer_)), &written, nullptr);
                FlushFileBuffers(pipe_);
            }
            DisconnectNamedPipe(pipe_);
        }
    }

    const char* answer_;
    int clients_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE thread_ = nullptr;
    std::vector<std::string> received_;
};

// A local process that created the pipe name first: it takes every client, reads its message
// and never answers.
class PipeSquatter {
  public:
    PipeSquatter() : release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = CreateThread(nullptr, 0, &PipeSquatter::Run, this, 0, nullptr);
        // Ready once its first instance exists.
        for (int i = 0; i < 100 && WaitNamedPipeA(kTestPipe, 0) == FALSE &&
                        GetLastError() == ERROR_FILE_NOT_FOUND;
             ++i)
            Sleep(20);
    }
    ~PipeSquatter() {
        SetEvent(release_);
        // Unblocks a ConnectNamedPipe still waiting for a client.
        HANDLE poke = CreateFileA(kTestPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        WaitForSingleObject(thread_, 10000);
        if (poke != INVALID_HANDLE_VALUE) CloseHandle(poke);
        CloseHandle(thread_);
        CloseHandle(release_);
    }
    int MessagesRead() const { return read_; }

  private:
    static DWORD WINAPI Run(void* self) {
        static_cast<PipeSquatter*>(self)->Squat();
        return 0;
    }
    void Squat() {
        std::vector<HANDLE> held;
        while (WaitForSingleObject(release_, 0) != WAIT_OBJECT_0) {
            HANDLE pipe = CreateNamedPipeA(kTestPipe, PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                           PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr);
            if (pipe == INVALID_HANDLE_VALUE) break;
            held.push_back(pipe);
            if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) break;
            if (WaitForSingleObject(release_, 0) == WAIT_OBJECT_0) break;
            char buf[1100];
            DWORD got = 0;
            if (ReadFile(pipe, buf, sizeof(buf), &got, nullptr)) ++read_;
            // The client is left waiting for an answer that never comes.
        }
        for (HANDLE pipe : held) CloseHandle(pipe);
    }

    HANDLE release_;
    HANDLE thread_ = nullptr;
    volatile int read_ = 0;
};

VOID CALLBACK SetEventLater(void* event, BOOLEAN) { SetEvent(static_cast<HANDLE>(event)); }

class StatusPipe : public ::testing::Test {
  protected:
    void SetUp() override {
        // Not set: a set event would also end the wait for an answer at once.
        stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        SetStopEvent(stop_);
        SetStatusPipeName(kTestPipe);
        GuiListening = true;
    }
    void TearDown() override {
        SetStopEvent(nullptr);
        SetStatusPipeName(nullptr);
        GuiListening = true;
        CloseHandle(stop_);
    }
    HANDLE stop_ = nullptr;
};

TEST_F(StatusPipe, SendsHexEncodedMessagesAndCountsTheAnswer) {
    PipeServer server("OK", 2);
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(2, SendStatus(MakeStatusCode(kKindPassDone, 0), nullptr, nullptr));
    EXPECT_EQ(2, SendStatus(MakeStatusCode(200, 200), "k", "%s", "t"));
    EXPECT_TRUE(GuiListening);
    std::vector<std::string> received = server.Received();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ("5b0f00000000005d", received[0]);
    EXPECT_EQ(
        "5bc800c8000101"
        "6b"
        "00"
        "74"
        "5d",
        received[1]);
}

TEST_F(StatusPipe, AnAnswerNoStillMeansSomebodyListens) {
    PipeServer server("NO", 1);
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(2, SendStatus(kKindStarted, nullptr, nullptr));
    EXPECT_TRUE(GuiListening);
}

TEST_F(StatusPipe, WithoutServerItStopsSendingUntilListeningAgain) {
    // The one attempted message pauses its full second.
    DWORD start = GetTickCount();
    EXPECT_EQ(0, SendStatus(kKindStarted, nullptr, nullptr));
    DWORD first = GetTickCount() - start;
    EXPECT_GE(first, 900u);
    EXPECT_LT(first, 1900u);  // no server: the call fails at once, only the pause remains
    EXPECT_FALSE(GuiListening);

    start = GetTickCount();
    EXPECT_EQ(0, SendStatus(kKindStarted, nullptr, nullptr));
    EXPECT_LT(GetTickCount() - start, 100u);

    // Listening again finds a server that has started meanwhile.
    PipeServer server("OK", 1);
    ASSERT_TRUE(server.ok());
    GuiListening = true;
    EXPECT_EQ(2, SendStatus(kKindStarted, nullptr, nullptr));
    EXPECT_EQ(1u, server.Received().size());
}

TEST_F(StatusPipe, TooLongMessageIsDroppedWithoutPauseOrVerdict) {
    DWORD start = GetTickCount();
    EXPECT_EQ(0, SendStatus(1, nullptr, "%s", std::string(498, 'a')));
    EXPECT_LT(GetTickCount() - start, 100u);
    EXPECT_TRUE(GuiListening);
}

TEST_F(StatusPipe, ListenerThatNeverAnswersCountsAsNobodyListening) {
    PipeSquatter squatter;
    DWORD start = GetTickCount();
    EXPECT_EQ(0, SendStatus(kKindStarted, nullptr, nullptr));
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 2500u);  // the answer's 2000 ms, then the pause
    EXPECT_LT(took, 5000u);
    EXPECT_FALSE(GuiListening);
    EXPECT_EQ(1, squatter.MessagesRead());
}

TEST_F(StatusPipe, StopEndsTheWaitForAnAnswerAtOnce) {
    PipeSquatter squatter;
    // The stop arrives while the message waits for its answer.
    HANDLE timer = nullptr;
    CreateTimerQueueTimer(&timer, nullptr, SetEventLater, stop_, 300, 0, 0);
    DWORD start = GetTickCount();
    EXPECT_EQ(0, SendStatus(kKindStarted, nullptr, nullptr));
    EXPECT_LT(GetTickCount() - start, 1500u);
    EXPECT_FALSE(GuiListening);
    DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
}

}  // namespace
