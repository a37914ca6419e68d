#include "service/host/status_pipe.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "service/net/stop_event.h"

namespace {

const char kTestPipe[] = "\\\\.\\pipe\\vk_status_pipe_test";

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

class StatusPipe : public ::testing::Test {
  protected:
    void SetUp() override {
        stop_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // set: the pause returns at once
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
    ResetEvent(stop_);  // the one attempted message pauses its full second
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
    SetEvent(stop_);
    GuiListening = true;
    EXPECT_EQ(2, SendStatus(kKindStarted, nullptr, nullptr));
    EXPECT_EQ(1u, server.Received().size());
}

TEST_F(StatusPipe, TooLongMessageIsDroppedWithoutPauseOrVerdict) {
    ResetEvent(stop_);
    DWORD start = GetTickCount();
    EXPECT_EQ(0, SendStatus(1, nullptr, "%s", std::string(498, 'a')));
    EXPECT_LT(GetTickCount() - start, 100u);
    EXPECT_TRUE(GuiListening);
}

}  // namespace
