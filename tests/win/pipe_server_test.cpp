#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/data/editor_screen.h"
#include "gui/data/list_guard.h"
#include "gui/data/pipe_server_win32.h"
#include "gui/data/service_control_win32.h"
#include "gui/data/waiter_win32.h"
#include "service/host/status_pipe.h"
#include "service/net/stop_event.h"

namespace {

// The display as the pipe thread changes it; read by the test thread under the lock.
class LockedScreen : public StatusScreen {
  public:
    void SetStatusLine(const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        statusLine_ = text;
    }
    void SetMessageLine(const char* text, bool error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        messageLine_ = std::string(text) + (error ? " (red)" : "");
    }
    size_t ItemCount() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }
    std::string ItemKey(size_t index) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.at(index).key;
    }
    void SetItemStatus(size_t index, int imageIndex, const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.at(index).imageIndex = imageIndex;
        items_.at(index).status = text;
    }
    AccountItem Item(size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.at(index);
    }

    void AddItem(const std::string& key) {
        AccountItem item;
        item.caption = key;
        item.key = key;
        items_.push_back(item);
    }
    std::string StatusLine() {
        std::lock_guard<std::mutex> lock(mutex_);
        return statusLine_;
    }
    std::string MessageLine() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messageLine_;
    }
    // Waits up to 5 s for the status line to read text.
    bool WaitForStatusLine(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (StatusLine() == text) return true;
            Sleep(10);
        }
        return false;
    }

  private:
    std::mutex mutex_;
    std::string statusLine_ = "Server stopped";
    std::string messageLine_ = "...";
    std::vector<AccountItem> items_;
};

class PipeServerWin : public ::testing::Test {
  protected:
    void SetUp() override {
        // A pipe of this process alone, so that tests running side by side do not meet.
        wsprintfA(pipeName_, "\\\\.\\pipe\\vk_gui_pipe_test_%lu", GetCurrentProcessId());
        // Clear: a set StopEvent is a stop request, which ends the sender's exchange unsent.
        stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        SetStopEvent(stop_);
        SetStatusPipeName(pipeName_);
        GuiListening = true;
        statusEvent_ = CreateListGuardEvent();
        guard_.reset(new PlainListGuard(statusEvent_.get(), &shuttingDown_));
        screen_.AddItem("home.example.org");
        screen_.AddItem("sub.home.example.org");
        context_.guard = guard_.get();
        context_.display = &display_;
        context_.shuttingDown = &shuttingDown_;
    }
    void TearDown() override {
        if (thread_ != nullptr) {
            shuttingDown_ = true;
            WakePipeServer(pipeName_);
            WaitForSingleObject(thread_, 10000);
            CloseHandle(thread_);
        }
        SetStopEvent(nullptr);
        SetStatusPipeName(nullptr);
        GuiListening = true;
        CloseHandle(stop_);
    }
    void Start() {
        thread_ = StartPipeServer(&context_, pipeName_);
        ASSERT_NE(nullptr, thread_);
        ASSERT_TRUE(screen_.WaitForStatusLine("Wait for messages of the service ..."));
    }
    // Shuts the server down as the window does and returns how long the thread took to end.
    DWORD ShutDown() {
        shuttingDown_ = true;
        DWORD begin = GetTickCount();
        WakePipeServer(pipeName_);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread_, 10000));
        DWORD took = GetTickCount() - begin;
        CloseHandle(thread_);
        thread_ = nullptr;
        return took;
    }
    // One request as a raw client; returns the answer.
    std::string Call(const std::string& request) {
        char answer[64];
        DWORD got = 0;
        if (!CallNamedPipeA(pipeName_, const_cast<char*>(request.data()),
                            static_cast<DWORD>(request.size()), answer, sizeof(answer), &got,
                            2000)) {
            return "failed " + std::to_string(GetLastError());
        }
        return std::string(answer, got);
    }

    char pipeName_[64];
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    std::atomic<bool> shuttingDown_{false};
    std::unique_ptr<ListGuardEvent> statusEvent_;
    std::unique_ptr<PlainListGuard> guard_;
    LockedScreen screen_;
    StatusHandOver display_{&screen_, &shuttingDown_};
    PipeServerContext context_;
};

TEST_F(PipeServerWin, TheServiceSenderIsServedAndShown) {
    Start();
    EXPECT_EQ(2, SendStatus(MakeStatusCode(25, 0), nullptr, "Check IP %s ...", "home.example.org"));
    EXPECT_TRUE(screen_.WaitForStatusLine("Check IP home.example.org ..."));
    EXPECT_EQ(2, SendStatus(MakeStatusCode(200, 200), "home.example.org", "%s\\IP: %s",
                            "200 - Update erfolgreich", "127.0.0.1"));
    EXPECT_EQ(2, SendStatus(MakeStatusCode(28, 0), nullptr, nullptr));
    EXPECT_EQ(2, SendStatus(MakeStatusCode(15, 0), nullptr, nullptr));
    EXPECT_TRUE(screen_.WaitForStatusLine("Wait for the next message of the service ..."));
    EXPECT_TRUE(GuiListening);

    ShutDown();
    AccountItem item = screen_.Item(0);
    EXPECT_EQ(7, item.imageIndex);
    EXPECT_EQ("200 - Update erfolgreich\\IP: 127.0.0.1", item.status);
    EXPECT_EQ(8, screen_.Item(1).imageIndex);
    EXPECT_EQ(std::string(kStatusErrorLine) + " (red)", screen_.MessageLine());
    EXPECT_EQ("Server stopped", screen_.StatusLine());
}

TEST_F(PipeServerWin, MalformedRequestsAreAnsweredNo) {
    Start();
    const char* requests[] = {"5b5d", "5b0f0000000000", "5b0f00000000005", "zz",
                              "5b1b000000c8005d"};
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        EXPECT_EQ("NO", Call(request));
    }
    EXPECT_EQ("OK", Call("5B0F00000000005D"));
    EXPECT_TRUE(screen_.WaitForStatusLine("Wait for the next message of the service ..."));
}

TEST_F(PipeServerWin, ShutdownWhileWaitingEndsWithinASecond) {
    Start();
    DWORD took = ShutDown();
    EXPECT_LT(took, 1000u);
    EXPECT_EQ("Server stopped", screen_.StatusLine());
    // The pipe is gone: a client finds nobody.
    EXPECT_EQ("failed " + std::to_string(ERROR_FILE_NOT_FOUND), Call("5b0f00000000005d"));
}

TEST_F(PipeServerWin, ShutdownAfterClientsEndsWithinASecond) {
    Start();
    for (int i = 0; i < 3; ++i) EXPECT_EQ("OK", Call("5b0f00000000005d"));
    EXPECT_LT(ShutDown(), 1000u);
}

TEST_F(PipeServerWin, ASecondServerCannotCreateThePipe) {
    Start();
    LockedScreen second;
    PipeServerContext other;
    std::atomic<bool> otherShuttingDown{false};
    other.guard = guard_.get();
    StatusHandOver secondDisplay(&second, &otherShuttingDown);
    other.display = &secondDisplay;
    other.shuttingDown = &otherShuttingDown;
    HANDLE thread = StartPipeServer(&other, pipeName_);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    CloseHandle(thread);
    EXPECT_EQ(0u, second.StatusLine().find("CreateNamedPipe() error: ")) << second.StatusLine();
    // The first server still serves.
    EXPECT_EQ("OK", Call("5b0f00000000005d"));
}

// The real service, registered under a test name and started through the service management,
// reaches the display over the real pipe: without a key file it reports its failed start.
TEST_F(PipeServerWin, TheRealServicesFailedStartTurnsTheMessageLineRed) {
    char path[MAX_PATH];
    std::string folder(path, GetModuleFileNameA(nullptr, path, sizeof(path)));
    for (int up = 0; up < 2; ++up) folder.resize(folder.find_last_of('\\'));
    if (GetFileAttributesA((folder + "\\service.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "service.exe is not built next to the tests";
    }
    strcpy(pipeName_, kStatusPipeName);
    Start();

    const std::string name = "Vorlanek Pipe Test " + std::to_string(GetCurrentProcessId());
    SystemServiceControl scm;
    SystemWaiter waiter(true);
    struct Quiet : ServiceScreen {
        void SetBusyCursor(bool) override {}
        void SetServiceButtons(bool, bool, bool, bool) override {}
        void Notice(const char*, const char*) override {}
        bool Question(const char*) override { return true; }
        void RefreshAccountList() override {}
        void ResetMessageLine() override {}
    } quiet;
    ServiceManager manager(scm, waiter, quiet, folder.c_str());
    ASSERT_EQ(0u, manager.ServiceInstall(name.c_str()));
    EXPECT_EQ(0u, manager.ServiceStart(name.c_str()));

    const std::string red = std::string(kStatusErrorLine) + " (red)";
    for (int i = 0; i < 200 && screen_.MessageLine() != red; ++i) Sleep(50);
    EXPECT_EQ(red, screen_.MessageLine());

    EXPECT_EQ(0u, manager.ServiceUninstall(name.c_str()));  // stops it first
    EXPECT_LT(ShutDown(), 1000u);
}

}  // namespace
