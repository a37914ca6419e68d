// Installing, uninstalling, starting and stopping the service from the window, and the four
// service buttons that follow its state. The Service Control Manager, the clock and the screen
// are seams, so every wait and poll runs on a virtual clock in tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/runtime/product.h"  // kServiceName, kServiceDescription
#include "gui/data/waiter.h"

// Service states as the Service Control Manager reports them.
enum ServiceRunState : uint32_t {
    kServiceStopped = 1,
    kServiceStartPending = 2,
    kServiceStopPending = 3,
    kServiceRunning = 4,
};

// Access rights, with the platform's values.
constexpr uint32_t kServiceQueryConfig = 0x0001;
constexpr uint32_t kServiceChangeConfig = 0x0002;
constexpr uint32_t kServiceQueryStatus = 0x0004;
constexpr uint32_t kServiceEnumerateDependents = 0x0008;
constexpr uint32_t kServiceStart = 0x0010;
constexpr uint32_t kServiceStop = 0x0020;
constexpr uint32_t kServiceAllAccess = 0xF01FF;
constexpr uint32_t kStandardRightsRequired = 0xF0000;

// Error numbers the operations report themselves.
constexpr uint32_t kErrorServiceRequestTimeout = 1053;
constexpr uint32_t kErrorServiceNoThread = 1054;
constexpr uint32_t kErrorFilenameTooLong = 206;

struct ServiceStatusInfo {
    uint32_t currentState = 0;
    uint32_t win32ExitCode = 0;
    uint32_t checkPoint = 0;
    uint32_t waitHint = 0;  // milliseconds
};

// The Service Control Manager's calls, one method each. Handles are opaque; 0 is none. A
// failing call leaves its error number for LastError.
class ServiceControlManager {
  public:
    using Handle = uintptr_t;

    virtual ~ServiceControlManager() = default;
    virtual Handle OpenManager() = 0;  // full access
    virtual Handle Open(Handle manager, const char* name, uint32_t access) = 0;
    // Registers name (also the display name) to run path in its own process, started
    // automatically, normal error control, under the local system account.
    virtual Handle Create(Handle manager, const char* name, uint32_t access, const char* path) = 0;
    virtual bool SetDescription(Handle service, const char* description) = 0;
    // The recovery actions of common/system/service_recovery.h; the handle needs the rights to
    // change the configuration and to start.
    virtual bool SetRecovery(Handle service) = 0;
    virtual bool Delete(Handle service) = 0;
    virtual bool Start(Handle service) = 0;                               // without arguments
    virtual bool Stop(Handle service, ServiceStatusInfo* status) = 0;     // the stop control
    virtual bool Query(Handle service, ServiceStatusInfo* status) = 0;    // the plain status
    virtual bool QueryEx(Handle service, ServiceStatusInfo* status) = 0;  // the process status
    virtual void Close(Handle handle) = 0;
    virtual uint32_t LastError() = 0;
};

// What the service operations show on the window.
class ServiceScreen {
  public:
    virtual ~ServiceScreen() = default;
    virtual void SetBusyCursor(bool busy) = 0;
    // Enables or disables the four service buttons; each is redrawn.
    virtual void SetServiceButtons(bool install, bool uninstall, bool start, bool stop) = 0;
    // A notice of the message dialog; caption null is the dialog's default caption.
    virtual void Notice(const char* text, const char* caption) = 0;
    // A question of the message dialog; true for yes.
    virtual bool Question(const char* text) = 0;
    // Rebuilds the account list, so that no item keeps a status text.
    virtual void RefreshAccountList() = 0;
    // The message line back to "..." in black with the normal cursor.
    virtual void ResetMessageLine() = 0;
};

// Display states of ShowServiceState.
enum ServiceDisplayState : int {
    kDisplayNotInstalled = 0,
    kDisplayInstalled = 5,  // installed, not running; also the default
    kDisplayRunning = 6,
    kDisplayNoManager = 7,
};

// The button commands.
enum ServiceCommandId : int {
    kCommandNone = 0,
    kCommandInstall = 1,
    kCommandUninstall = 2,
    kCommandStart = 3,
    kCommandStop = 4,
};

class ServiceManager {
  public:
    // installDir: the installation directory without a trailing backslash (copied).
    ServiceManager(ServiceControlManager& scm, Waiter& waiter, ServiceScreen& screen,
                   const char* installDir);

    // 0 on success, else the platform's error number.
    uint32_t ServiceInstall(const char* name);
    uint32_t ServiceUninstall(const char* name);
    // 0 when the service runs afterwards (or already ran), else a non-zero code: the platform's
    // error, the service's exit code, 1054 when it gave none, 1053 when a pending stop did not
    // end within its wait hint.
    uint32_t ServiceStart(const char* name);
    // 0 on success, 1 when the service did not stop within 30 more seconds, else the error.
    uint32_t ServiceStop(const char* name);

    // Runs one command with the busy cursor and the four buttons disabled, shows its result,
    // and sets the buttons afresh from the service's state. Returns the operation's result.
    uint32_t ServiceCommand(int command);
    // Reads the service's state and sets the buttons by it; returns the display state.
    int ShowServiceState(const char* name, bool wait, int command);

    // The four buttons' clicks.
    void OnInstallServiceClick();
    void OnUninstallServiceClick();
    void OnStartServiceClick();
    void OnStopServiceClick();

    // The program path registered for the service: the quoted path of service.exe.
    const char* ServicePath() const { return path_; }

  private:
    ServiceControlManager& scm_;
    Waiter& waiter_;
    ServiceScreen& screen_;
    char path_[300];  // '"', at most 255 characters of folder, "\service.exe", '"'
    bool pathValid_ = false;
};
