/*
 * These tests drive ServiceManager against the system's service manager through
 * SystemServiceControl and SystemWaiter, with QuietScreen recording button states and notices
 * instead of showing them. Each test works on a service name made from the process id. It installs
 * the service, reads the registration back through ReadRegistration, and uninstalls it, while
 * TearDown stops and deletes anything a failed test left under that name. One test hooks
 * ChangeServiceConfig2A with ImportHook to see the recovery actions as they are handed over. The
 * start and stop test needs service.exe in the build and is skipped without it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "gui/data/service_control_win32.h"
#include "gui/data/waiter_win32.h"
#include "import_hook.h"

namespace {

// Every question is answered yes, so confirmations go ahead unattended. The service buttons are
// recorded as four digits, and each notice as "caption: text".
class QuietScreen : public ServiceScreen {
  public:
    void SetBusyCursor(bool) override {}
    // The digit order is install, uninstall, start, stop, so an installed but stopped service
    // shows "0110".
    void SetServiceButtons(bool install, bool uninstall, bool start, bool stop) override {
        buttons = std::string(install ? "1" : "0") + (uninstall ? "1" : "0") + (start ? "1" : "0") +
                  (stop ? "1" : "0");
    }
    void Notice(const char* text, const char* caption) override {
        // A null caption is written as "-".
        notices.push_back(std::string(caption != nullptr ? caption : "-") + ": " + text);
    }
    bool Question(const char*) override { return true; }
    void RefreshAccountList() override {}
    void ResetMessageLine() override {}

    std::string buttons;
    std::vector<std::string> notices;
};

// The folder of service.exe in the build: one above the tests' own folder.
std::string BuiltServiceFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string folder(path, n);
    // The first cut drops the file name and the second drops the tests' own folder, which leaves
    // their parent.
    for (int up = 0; up < 2; ++up) folder.resize(folder.find_last_of('\\'));
    if (GetFileAttributesA((folder + "\\service.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
        // An empty result tells the caller to skip the test.
        return std::string();
    }
    return folder;
}

// Reads the registration as the service manager keeps it.
struct Registration {
    // found is set once OpenServiceA succeeds. Otherwise error holds its GetLastError code, for
    // example ERROR_SERVICE_DOES_NOT_EXIST. Both stay unset if the manager itself cannot be
    // opened.
    bool found = false;
    DWORD error = 0;
    std::string path, displayName, description;
    DWORD type = 0, start = 0, errorControl = 0;
    // The recovery actions: reset period in seconds, then type/delay of each action.
    std::string recovery;
};

Registration ReadRegistration(const std::string& name) {
    Registration r;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) return r;
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG);
    if (service == nullptr) {
        r.error = GetLastError();
        CloseServiceHandle(manager);
        return r;
    }
    r.found = true;
    // One buffer serves all three queries in turn. Each result is copied into strings before the
    // next query overwrites it.
    static BYTE buffer[8192];
    DWORD needed = 0;
    QUERY_SERVICE_CONFIGA* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer);
    // If a query fails, its fields keep their empty or zero defaults.
    if (QueryServiceConfigA(service, config, sizeof(buffer), &needed)) {
        r.path = config->lpBinaryPathName != nullptr ? config->lpBinaryPathName : "";
        r.displayName = config->lpDisplayName != nullptr ? config->lpDisplayName : "";
        r.type = config->dwServiceType;
        r.start = config->dwStartType;
        r.errorControl = config->dwErrorControl;
    }
    SERVICE_DESCRIPTIONA* description = reinterpret_cast<SERVICE_DESCRIPTIONA*>(buffer);
    if (QueryServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, buffer, sizeof(buffer),
                             &needed) &&
        description->lpDescription != nullptr) {
        r.description = description->lpDescription;
    }
    SERVICE_FAILURE_ACTIONSA* failure = reinterpret_cast<SERVICE_FAILURE_ACTIONSA*>(buffer);
    if (QueryServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, buffer, sizeof(buffer),
                             &needed)) {
        // The reset period is in seconds and each action is written as type/delay in milliseconds.
        // So "reset 86400 1/60000" means a restart after 60 s, with the failure count reset after
        // a day.
        r.recovery = "reset " + std::to_string(failure->dwResetPeriod);
        for (DWORD i = 0; i < failure->cActions; ++i) {
            r.recovery += " " + std::to_string(failure->lpsaActions[i].Type) + "/" +
                          std::to_string(failure->lpsaActions[i].Delay);
        }
    } else {
        // A failed query is written as "unknown" plus the error code, so Wine's
        // ERROR_INVALID_LEVEL can be told apart from a wrong value.
        r.recovery = "unknown " + std::to_string(GetLastError());
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return r;
}

// Restart after 60 s on the first and second failure, no action on the third, and a reset after
// 86400 s.
const std::string kRecovery = "reset 86400 1/60000 1/60000 0/0";
const std::string kNoRecoveryKept = "unknown 124";  // ERROR_INVALID_LEVEL

class ServiceControlWin : public ::testing::Test {
  protected:
    void SetUp() override {
        // A name of this test run alone; the real service's name is never touched.
        name_ = "Vorlanek Test " + std::to_string(GetCurrentProcessId());
    }
    void TearDown() override {
        // Whatever a failed test left behind goes.
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        // With no manager there is nothing to clean up.
        if (manager == nullptr) return;
        SC_HANDLE service = OpenServiceA(manager, name_.c_str(), SERVICE_ALL_ACCESS);
        if (service != nullptr) {
            SERVICE_STATUS status;
            // The stop result is ignored because the service may not be running. It is deleted
            // either way.
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            DeleteService(service);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }
    // Waits up to 10 s until the name is free again (a deleted service that still runs
    // goes once it has stopped).
    bool WaitUntilGone() {
        for (int i = 0; i < 100; ++i) {
            // Any other outcome, including a service still found, keeps the loop waiting.
            if (ReadRegistration(name_).error == ERROR_SERVICE_DOES_NOT_EXIST) return true;
            Sleep(100);
        }
        return false;
    }

    std::string name_;
    SystemServiceControl scm_;
    SystemWaiter waiter_{true};
    QuietScreen screen_;
};

TEST_F(ServiceControlWin, InstallRegistersTheQuotedPathAutomaticStartAndDescription) {
    // The folder contains a space, so the registered path must come back quoted, with \service.exe
    // appended.
    ServiceManager manager(scm_, waiter_, screen_, "C:\\Program Files\\Vorlanek Test");
    ASSERT_EQ(0u, manager.ServiceInstall(name_.c_str()));

    Registration r = ReadRegistration(name_);
    ASSERT_TRUE(r.found);
    EXPECT_EQ("\"C:\\Program Files\\Vorlanek Test\\service.exe\"", r.path);
    // The display name is the service name itself.
    EXPECT_EQ(name_, r.displayName);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS), r.type);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), r.start);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_NORMAL), r.errorControl);
    EXPECT_EQ("Vorlanek RevEve Updater f\xFCr IPV4 und IPV6", r.description);
    // Restarted a minute after the first and the second crash; the count resets after a day.
    // (Wine takes the actions without keeping them: it cannot give them back.)
    if (r.recovery != kNoRecoveryKept) {
        EXPECT_EQ(kRecovery, r.recovery);
    }

    // A second install under the same name is refused with ERROR_SERVICE_EXISTS rather than
    // succeeding.
    EXPECT_EQ(static_cast<uint32_t>(ERROR_SERVICE_EXISTS), manager.ServiceInstall(name_.c_str()));
    EXPECT_EQ(kDisplayInstalled, manager.ShowServiceState(name_.c_str(), true, kCommandInstall));
    // Installed but stopped: only uninstall and start are enabled.
    EXPECT_EQ("0110", screen_.buttons);

    ASSERT_EQ(0u, manager.ServiceUninstall(name_.c_str()));
    // No handle was left open: the name is free at once, not held for deletion.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), ReadRegistration(name_).error);
    EXPECT_EQ(kDisplayNotInstalled,
              manager.ShowServiceState(name_.c_str(), true, kCommandUninstall));
    // Not installed: only install is enabled.
    EXPECT_EQ("1000", screen_.buttons);
    // Every operation on a name that no longer exists reports ERROR_SERVICE_DOES_NOT_EXIST.
    EXPECT_EQ(static_cast<uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST),
              manager.ServiceUninstall(name_.c_str()));
    EXPECT_EQ(static_cast<uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST),
              manager.ServiceStart(name_.c_str()));
    EXPECT_EQ(static_cast<uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST),
              manager.ServiceStop(name_.c_str()));
}

// What the recovery actions hand the system, seen at the call itself: Wine takes them without
// keeping them, so the registration above cannot show them there.
struct SeenRecovery {
    static std::string text;
    // This stands in for ChangeServiceConfig2A in the import table. It records only the
    // failure-actions level, then passes every call on to the system so the install still
    // succeeds.
    static BOOL WINAPI Change(SC_HANDLE service, DWORD level, void* info) {
        if (level == SERVICE_CONFIG_FAILURE_ACTIONS) {
            auto* failure = static_cast<SERVICE_FAILURE_ACTIONSA*>(info);
            text = "reset " + std::to_string(failure->dwResetPeriod);
            for (DWORD i = 0; i < failure->cActions; ++i) {
                text += " " + std::to_string(failure->lpsaActions[i].Type) + "/" +
                        std::to_string(failure->lpsaActions[i].Delay);
            }
            // " +" is appended when a reboot message or command is set, so a match with kRecovery
            // also shows that neither was passed.
            if (failure->lpRebootMsg != nullptr || failure->lpCommand != nullptr) text += " +";
        }
        // The system's own function: the name would come back here through the import.
        using Function = BOOL(WINAPI*)(SC_HANDLE, DWORD, void*);
        auto system = reinterpret_cast<Function>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("advapi32.dll"), "ChangeServiceConfig2A")));
        return system(service, level, info);
    }
};
std::string SeenRecovery::text;

TEST_F(ServiceControlWin, InstallAsksForTheRecoveryActions) {
    // The hook lasts until the end of the test. If Installed() is false, the test stops before any
    // install.
    ImportHook hook("advapi32.dll", "ChangeServiceConfig2A",
                    reinterpret_cast<void*>(&SeenRecovery::Change));
    ASSERT_TRUE(hook.Installed());
    // text is static and outlives tests, so it is cleared before the install.
    SeenRecovery::text.clear();
    ServiceManager manager(scm_, waiter_, screen_, "C:\\Program Files\\Vorlanek Test");
    ASSERT_EQ(0u, manager.ServiceInstall(name_.c_str()));
    // This check holds under Wine too, because the values are seen at the call and not read back.
    EXPECT_EQ(kRecovery, SeenRecovery::text);
    ASSERT_EQ(0u, manager.ServiceUninstall(name_.c_str()));
}

TEST_F(ServiceControlWin, StartsAndStopsTheRealService) {
    const std::string folder = BuiltServiceFolder();
    if (folder.empty()) GTEST_SKIP() << "service.exe is not built next to the tests";
    ServiceManager manager(scm_, waiter_, screen_, folder.c_str());
    ASSERT_EQ(0u, manager.ServiceInstall(name_.c_str()));
    // kCommandNone asks for the state alone, right after install.
    EXPECT_EQ(kDisplayInstalled, manager.ShowServiceState(name_.c_str(), true, kCommandNone));

    ASSERT_EQ(0u, manager.ServiceStart(name_.c_str()));
    EXPECT_EQ(kDisplayRunning, manager.ShowServiceState(name_.c_str(), true, kCommandStart));
    // While running, only uninstall and stop are enabled.
    EXPECT_EQ("0101", screen_.buttons);
    // Starting a service that already runs still reports success.
    EXPECT_EQ(0u, manager.ServiceStart(name_.c_str()));  // already running

    DWORD begin = GetTickCount();
    ASSERT_EQ(0u, manager.ServiceStop(name_.c_str()));
    // Stopping must finish within 10.5 s. The unsigned subtraction stays correct across a
    // tick-count wrap.
    EXPECT_LT(GetTickCount() - begin, 10500u);
    EXPECT_EQ(kDisplayInstalled, manager.ShowServiceState(name_.c_str(), true, kCommandStop));
    EXPECT_EQ("0110", screen_.buttons);
    // Stopping a service that is not running reports ERROR_SERVICE_NOT_ACTIVE.
    EXPECT_EQ(static_cast<uint32_t>(ERROR_SERVICE_NOT_ACTIVE), manager.ServiceStop(name_.c_str()));

    // Uninstalling a running service stops it first.
    ASSERT_EQ(0u, manager.ServiceStart(name_.c_str()));
    ASSERT_EQ(0u, manager.ServiceUninstall(name_.c_str()));
    // The name is freed only once the running service has stopped, so it is polled for instead of
    // checked at once.
    EXPECT_TRUE(WaitUntilGone());
}

}  // namespace
