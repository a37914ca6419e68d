/*
 * Runs the window's status pipe server on a thread and exercises it through real named pipes.
 * Traffic comes from the service-side sender, from raw clients and from a separate local_program
 * process. The fixture gives each test a pipe name unique to its process, points the sender at
 * that name and at a clear stop event, and wires a guard, a LockedScreen behind a StatusHandOver
 * and the shutdown flag into a PipeServerContext. Start launches the server and waits for its
 * waiting line. ShutDown and TearDown set the flag and wake the pipe before waiting for the
 * thread. Tests then check the screen, the answers from Call, or the lines local_program prints.
 */
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <aclapi.h>

#include <atomic>
#include <cstdlib>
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
    // Every member that the pipe thread or the test thread may call takes the one mutex, because
    // the pipe thread writes while the test thread polls.
    void SetStatusLine(const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        statusLine_ = text;
    }
    void SetMessageLine(const char* text, bool error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // An error message is marked by appending " (red)". The tests compare against
        // kStatusErrorLine with that same ending.
        messageLine_ = std::string(text) + (error ? " (red)" : "");
    }
    size_t ItemCount() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }
    std::string ItemKey(size_t index) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // at() throws on an index past the list instead of reading beyond it.
        return items_.at(index).key;
    }
    void SetItemStatus(size_t index, int imageIndex, const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.at(index).imageIndex = imageIndex;
        items_.at(index).status = text;
    }
    // Returns a copy made under the lock, so the test reads a consistent item.
    AccountItem Item(size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.at(index);
    }

    // Takes no lock because it is called only in SetUp, before the server thread exists.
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
        // 500 polls of 10 ms each give the 5 s wait.
        for (int i = 0; i < 500; ++i) {
            if (StatusLine() == text) return true;
            Sleep(10);
        }
        return false;
    }

  private:
    std::mutex mutex_;
    // Starts as the same text the tests expect after a shutdown.
    std::string statusLine_ = "Server stopped";
    std::string messageLine_ = "...";
    std::vector<AccountItem> items_;
};

// local_program.exe (beside the tests) in a process of its own, its output read line by line.
class LocalProgram {
  public:
    ~LocalProgram() {
        if (process_ != nullptr) {
            // The helper would otherwise run for up to 60 s, so it is ended at once and given up
            // to 5 s to exit.
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
            CloseHandle(process_);
        }
        if (output_ != nullptr) CloseHandle(output_);
    }
    bool Start(const std::string& arguments) {
        char path[MAX_PATH];
        // GetModuleFileNameA returns the number of characters written, so exe holds exactly this
        // program's path. Cutting after the last backslash leaves its folder.
        std::string exe(path, GetModuleFileNameA(nullptr, path, sizeof(path)));
        exe.resize(exe.find_last_of('\\') + 1);
        exe += "local_program.exe";
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        HANDLE write = nullptr;
        // The pipe is created inheritable, then inheritance is cleared for the read end, so the
        // child inherits only the write end.
        if (!CreatePipe(&output_, &write, &inherit, 0)) return false;
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdError = write;
        PROCESS_INFORMATION info = {};
        // &command[0] gives the writable buffer CreateProcessA takes. The quotes keep a path with
        // spaces together as one argument.
        std::string command = "\"" + exe + "\" " + arguments;
        const bool started = CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0,
                                            nullptr, nullptr, &startup, &info) != FALSE;
        // Closes the parent's copy of the write end, whether or not the start succeeded, so that
        // only the child keeps it open.
        CloseHandle(write);
        if (!started) return false;
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        return true;
    }
    // The next line of its output, waiting up to timeoutMs; "" when none came.
    std::string Line(DWORD timeoutMs) {
        const DWORD begin = GetTickCount();
        for (;;) {
            // A complete buffered line is returned before anything more is read, with any trailing
            // \r removed.
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            DWORD available = 0;
            // ReadFile runs only when PeekNamedPipe reports bytes waiting, so it never blocks past
            // the timeout. A failing peek, as after the child has exited, just lets the timeout
            // run out.
            if (PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr) && available) {
                char chunk[256];
                DWORD got = 0;
                if (ReadFile(output_, chunk, sizeof(chunk), &got, nullptr))
                    buffer_.append(chunk, got);
                continue;
            }
            // The timeout is checked only when nothing is readable, so output that has already
            // arrived is always read first.
            if (GetTickCount() - begin >= timeoutMs) return "";
            Sleep(10);
        }
    }

  private:
    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
    std::string buffer_;
};

// "cut off after <ms>": the milliseconds; -1 for any other line.
long CutOffAfter(const std::string& line) {
    const char prefix[] = "cut off after ";
    // sizeof(prefix) - 1 leaves out the terminating zero, 14 characters. For example, "cut off
    // after 2013" gives 2013.
    if (line.compare(0, sizeof(prefix) - 1, prefix) != 0) return -1;
    return std::strtol(line.c_str() + sizeof(prefix) - 1, nullptr, 10);
}

class PipeServerWin : public ::testing::Test {
  protected:
    void SetUp() override {
        // A pipe of this process alone, so that tests running side by side do not meet.
        wsprintfA(pipeName_, "\\\\.\\pipe\\vk_gui_pipe_test_%lu", GetCurrentProcessId());
        // Clear: a set StopEvent is a stop request, which ends the sender's exchange unsent.
        stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Points the service-side sender at this test's event and pipe; TearDown sets both back to
        // null.
        SetStopEvent(stop_);
        SetStatusPipeName(pipeName_);
        // Set true here and again in TearDown, so a test that clears the flag cannot affect the
        // next test.
        GuiListening = true;
        statusEvent_ = CreateListGuardEvent();
        // The guard takes the event and the shutdown flag. statusEvent_ is declared before guard_,
        // so it is destroyed after the guard that uses it.
        guard_.reset(new PlainListGuard(statusEvent_.get(), &shuttingDown_));
        screen_.AddItem("home.example.org");
        screen_.AddItem("sub.home.example.org");
        context_.guard = guard_.get();
        context_.display = &display_;
        context_.shuttingDown = &shuttingDown_;
    }
    void TearDown() override {
        // Tests that already ran ShutDown have set thread_ to null, so only a server still running
        // is stopped here.
        if (thread_ != nullptr) {
            shuttingDown_ = true;
            // The flag is set before the wake-up, so the connection WakePipeServer makes meets a
            // server that already sees the shutdown.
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
        // The timing starts after the flag is set and before the wake-up, so the result covers
        // both the wake and the thread's exit.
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
        // CallNamedPipeA connects, writes the request, reads one answer of up to 64 bytes and
        // closes, waiting up to 2000 ms for the pipe. A failure comes back as "failed " plus the
        // error number, so tests can compare it with an expected code.
        if (!CallNamedPipeA(pipeName_, const_cast<char*>(request.data()),
                            static_cast<DWORD>(request.size()), answer, sizeof(answer), &got,
                            2000)) {
            return "failed " + std::to_string(GetLastError());
        }
        return std::string(answer, got);
    }

    // Room for the prefix and any 10-digit process id.
    char pipeName_[64];
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    std::atomic<bool> shuttingDown_{false};
    std::unique_ptr<ListGuardEvent> statusEvent_;
    std::unique_ptr<PlainListGuard> guard_;
    LockedScreen screen_;
    // Declared after screen_ and shuttingDown_, which it is built from, so both already exist when
    // it is constructed.
    StatusHandOver display_{&screen_, &shuttingDown_};
    PipeServerContext context_;
};

TEST_F(PipeServerWin, TheServiceSenderIsServedAndShown) {
    Start();
    // Four messages in turn: a status text with a host formatted in, a result for the first
    // account, then two codes without text. Each must return 2, and the server must end up waiting
    // again with GuiListening still set.
    EXPECT_EQ(2, SendStatus(MakeStatusCode(25, 0), nullptr, "Check IP %s ...", "home.example.org"));
    EXPECT_TRUE(screen_.WaitForStatusLine("Check IP home.example.org ..."));
    EXPECT_EQ(2, SendStatus(MakeStatusCode(200, 200), "home.example.org", "%s\\IP: %s",
                            "200 - Update erfolgreich", "127.0.0.1"));
    EXPECT_EQ(2, SendStatus(MakeStatusCode(28, 0), nullptr, nullptr));
    EXPECT_EQ(2, SendStatus(MakeStatusCode(15, 0), nullptr, nullptr));
    EXPECT_TRUE(screen_.WaitForStatusLine("Wait for the next message of the service ..."));
    EXPECT_TRUE(GuiListening);

    ShutDown();
    // After the shutdown, the first account shows the result text and image 7. The second, named
    // in no message, shows image 8, and the message line holds the error line marked red.
    AccountItem item = screen_.Item(0);
    EXPECT_EQ(7, item.imageIndex);
    EXPECT_EQ("200 - Update erfolgreich\\IP: 127.0.0.1", item.status);
    EXPECT_EQ(8, screen_.Item(1).imageIndex);
    EXPECT_EQ(std::string(kStatusErrorLine) + " (red)", screen_.MessageLine());
    EXPECT_EQ("Server stopped", screen_.StatusLine());
}

TEST_F(PipeServerWin, MalformedRequestsAreAnsweredNo) {
    Start();
    // The last one is longer than a read: its rest is dropped and it is refused once.
    const std::string requests[] = {
        "5b5d", "5b0f0000000000",   "5b0f00000000005",
        "zz",   "5b1b000000c8005d", "5b" + std::string(3000, '0') + "5d"};
    // SCOPED_TRACE names the first 20 characters of a failing request, which is enough to tell the
    // long one apart.
    for (const std::string& request : requests) {
        SCOPED_TRACE(request.substr(0, 20));
        EXPECT_EQ("NO", Call(request));
    }
    // The same request in upper-case hex is answered OK, as the lower-case form is in the tests
    // below.
    EXPECT_EQ("OK", Call("5B0F00000000005D"));
    // The server must still serve and return to waiting after six refusals in a row.
    EXPECT_TRUE(screen_.WaitForStatusLine("Wait for the next message of the service ..."));
}

TEST_F(PipeServerWin, ShutdownWhileWaitingEndsWithinASecond) {
    Start();
    DWORD took = ShutDown();
    // A shutdown while the server waits for a client must end the thread within 1000 ms.
    EXPECT_LT(took, 1000u);
    EXPECT_EQ("Server stopped", screen_.StatusLine());
    // The pipe is gone: a client finds nobody.
    EXPECT_EQ("failed " + std::to_string(ERROR_FILE_NOT_FOUND), Call("5b0f00000000005d"));
}

// Where the pipe's rights refuse the window's own wake-up client, the flag alone ends the wait.
TEST_F(PipeServerWin, ShutdownEndsTheWaitWithoutAWakeUpClient) {
    Start();
    shuttingDown_ = true;
    const DWORD begin = GetTickCount();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread_, 10000));
    EXPECT_LT(GetTickCount() - begin, 1000u);
    CloseHandle(thread_);
    // thread_ is set to null once closed, so TearDown neither wakes nor waits on it again.
    thread_ = nullptr;
    EXPECT_EQ("Server stopped", screen_.StatusLine());
}

TEST_F(PipeServerWin, ShutdownAfterClientsEndsWithinASecond) {
    Start();
    // Three clients are served one after another before the shutdown, which must still take under
    // a second.
    for (int i = 0; i < 3; ++i) EXPECT_EQ("OK", Call("5b0f00000000005d"));
    EXPECT_LT(ShutDown(), 1000u);
}

// A local program that opens the pipe and sends nothing (or never takes its answer) no longer
// keeps the service's messages out: it is cut off after 2 s and the service is answered.
TEST_F(PipeServerWin, ALocalProgramHoldingThePipeIsCutOffAndTheServiceAnswered) {
    Start();
    // The trailing space lets the pipe name follow directly; only the send row also gets a request
    // after the name.
    const struct {
        const char* what;
        std::string arguments;
    } rows[] = {{"sends nothing", "hold "}, {"never reads its answer", "send "}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LocalProgram other;
        ASSERT_TRUE(other.Start(row.arguments + pipeName_ +
                                (row.arguments == "send " ? " 5b0f00000000005d" : "")));
        // Waiting for "connected" makes sure the helper holds a pipe instance before the sender
        // starts.
        ASSERT_EQ("connected", other.Line(5000));
        Sleep(500);
        // The service's own sender, with its 2 s wait for the pipe: answered every time.
        const DWORD begin = GetTickCount();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(2, SendStatus(MakeStatusCode(15, 0), nullptr, nullptr));
            EXPECT_TRUE(GuiListening);
        }
        // The helper reports how long after connecting it was cut off. 1900 to 3000 ms brackets
        // the 2 s limit, and the four sends together must stay under 15 s.
        const long cutOff = CutOffAfter(other.Line(5000));
        EXPECT_GE(cutOff, 1900);
        EXPECT_LE(cutOff, 3000);
        EXPECT_LT(GetTickCount() - begin, 15000u);
    }
}

// Another process that owns the pipe's name first is named on the status line.
TEST_F(PipeServerWin, AnotherProgramOwningThePipeIsNamed) {
    LocalProgram other;
    ASSERT_TRUE(other.Start(std::string("own ") + pipeName_));
    ASSERT_EQ("ready", other.Line(5000));
    // local_program already owns the name, so the server thread must end on its own within 5 s and
    // name the other owner on the status line.
    thread_ = StartPipeServer(&context_, pipeName_);
    ASSERT_NE(nullptr, thread_);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread_, 5000));
    CloseHandle(thread_);
    thread_ = nullptr;
    EXPECT_EQ(kTextPipeOwnedByOther, screen_.StatusLine());
}

// The pipe's rights as a client finds them: SYSTEM and the administrators, nobody from the
// network.
TEST_F(PipeServerWin, OnlySystemAndAdministratorsMayOpenThePipe) {
    // Create(true) is tried first, and only a failure with ERROR_INVALID_PARAMETER leads to
    // Create(false). Either way the DACL must be the three ACEs below, in that order.
    SystemStatusPipe pipe(pipeName_);
    ASSERT_TRUE(pipe.Create(true) ||
                (pipe.LastError() == ERROR_INVALID_PARAMETER && pipe.Create(false)));
    // READ_CONTROL alone is enough to read the DACL through the client handle.
    HANDLE client = CreateFileA(pipeName_, READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, client) << GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, GetSecurityInfo(client, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                             nullptr, nullptr, &dacl, nullptr, &descriptor));
    ASSERT_NE(nullptr, dacl);
    struct Expected {
        BYTE type;
        WELL_KNOWN_SID_TYPE sid;
    } expected[] = {{ACCESS_DENIED_ACE_TYPE, WinNetworkSid},
                    {ACCESS_ALLOWED_ACE_TYPE, WinLocalSystemSid},
                    {ACCESS_ALLOWED_ACE_TYPE, WinBuiltinAdministratorsSid}};
    ASSERT_EQ(3u, dacl->AceCount);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        SCOPED_TRACE(i);
        ACCESS_ALLOWED_ACE* ace = nullptr;  // the denied ACE has the same layout
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(expected[i].type, ace->Header.AceType);
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof(sid);
        ASSERT_TRUE(CreateWellKnownSid(expected[i].sid, nullptr, sid, &size));
        EXPECT_TRUE(EqualSid(sid, &ace->SidStart));
        // Each ACE must include every FILE_ALL_ACCESS bit; other bits in the mask are not checked.
        EXPECT_EQ(static_cast<DWORD>(FILE_ALL_ACCESS), ace->Mask & FILE_ALL_ACCESS);
    }
    // GetSecurityInfo allocated the descriptor, and dacl points into it, so one LocalFree releases
    // both.
    LocalFree(descriptor);
    CloseHandle(client);
}

TEST_F(PipeServerWin, ASecondServerCannotCreateThePipe) {
    Start();
    // The second server shares the guard but has its own screen and shutdown flag, so its result
    // shows only on second.
    LockedScreen second;
    PipeServerContext other;
    std::atomic<bool> otherShuttingDown{false};
    other.guard = guard_.get();
    StatusHandOver secondDisplay(&second, &otherShuttingDown);
    other.display = &secondDisplay;
    other.shuttingDown = &otherShuttingDown;
    HANDLE thread = StartPipeServer(&other, pipeName_);
    ASSERT_NE(nullptr, thread);
    // It must end within 5 s, having found the name already taken, while the first server keeps
    // answering.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    CloseHandle(thread);
    EXPECT_EQ(kTextPipeOwnedByOther, second.StatusLine());
    // The first server still serves.
    EXPECT_EQ("OK", Call("5b0f00000000005d"));
}

// The real service, registered under a test name and started through the service management,
// reaches the display over the real pipe: without a key file it reports its failed start.
TEST_F(PipeServerWin, TheRealServicesFailedStartTurnsTheMessageLineRed) {
    char path[MAX_PATH];
    std::string folder(path, GetModuleFileNameA(nullptr, path, sizeof(path)));
    // Cuts the path twice at the last backslash, removing the file name and then its folder, which
    // leaves the folder expected to hold service.exe.
    for (int up = 0; up < 2; ++up) folder.resize(folder.find_last_of('\\'));
    if (GetFileAttributesA((folder + "\\service.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "service.exe is not built next to the tests";
    }
    // The real service sends to kStatusPipeName, so the server listens there instead of on the
    // per-process name.
    strcpy(pipeName_, kStatusPipeName);
    Start();

    // The process id keeps the registered service name of one run apart from another running at
    // the same time.
    const std::string name = "Vorlanek Pipe Test " + std::to_string(GetCurrentProcessId());
    SystemServiceControl scm;
    SystemWaiter waiter(true);
    // A ServiceScreen that shows nothing and answers every question yes, so install and start run
    // without prompts.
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
    // Polls every 50 ms, up to 200 times (10 s), for the message line to turn red.
    for (int i = 0; i < 200 && screen_.MessageLine() != red; ++i) Sleep(50);
    EXPECT_EQ(red, screen_.MessageLine());

    EXPECT_EQ(0u, manager.ServiceUninstall(name.c_str()));  // stops it first
    EXPECT_LT(ShutDown(), 1000u);
}

}  // namespace
