#include <windows.h>

#include "common/runtime/program_folder.h"
#include "common/system/service_recovery.h"
#include "service/config/service_log.h"
#include "service/host/command_line.h"
#include "service/host/service_control.h"

namespace {

char programPath[512];  // quoted, as the Service Control Manager starts it

// The access rights the install asks for: change the configuration, query, start, stop.
constexpr DWORD kInstallAccess =
    SERVICE_CHANGE_CONFIG | SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP;

[[noreturn]] void Fatal(const char* call) {
    DWORD code = GetLastError();
    WriteLog("%s - %u\r\n", call, code);
    ExitProcess(code);
}

// Owns one handle of the Service Control Manager and closes it where the holder ends. (A fatal
// failure ends the process, which closes them all.)
class ServiceHandle {
  public:
    explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    ~ServiceHandle() {
        if (handle_ != nullptr) CloseServiceHandle(handle_);
    }
    SC_HANDLE get() const { return handle_; }

  private:
    SC_HANDLE handle_;
};

SC_HANDLE OpenManager(DWORD access) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, access);
    if (manager == nullptr) Fatal("OpenSCManager");
    return manager;
}

SC_HANDLE OpenOurService(SC_HANDLE manager) {
    SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
    if (service == nullptr) Fatal("OpenService");
    return service;
}

// The manager, opened with managerAccess, and our service in it with all rights; closed in
// the reverse order.
class OurService {
  public:
    explicit OurService(DWORD managerAccess)
        : manager_(OpenManager(managerAccess)), service_(OpenOurService(manager_.get())) {}
    SC_HANDLE get() const { return service_.get(); }

  private:
    ServiceHandle manager_;
    ServiceHandle service_;
};

void QueryStatus(SC_HANDLE service, SERVICE_STATUS* status) {
    if (!QueryServiceStatus(service, status)) Fatal("QueryServiceStatus");
}

// Starts the service and waits while it reports progress; the outcome is not reported.
void StartAndWait(SC_HANDLE service) {
    StartServiceA(service, 0, nullptr);  // a running service simply shows its state below
    SERVICE_STATUS status;
    QueryStatus(service, &status);
    DWORD since = GetTickCount();
    DWORD checkpoint = status.dwCheckPoint;
    while (status.dwCurrentState == SERVICE_START_PENDING) {
        DWORD wait = status.dwWaitHint / 10;
        if (wait < 1000) wait = 1000;
        if (wait > 10000) wait = 10000;
        Sleep(wait);
        if (!QueryServiceStatus(service, &status)) break;
        if (status.dwCheckPoint > checkpoint) {
            since = GetTickCount();
            checkpoint = status.dwCheckPoint;
        } else if (GetTickCount() - since > status.dwWaitHint) {
            break;
        }
    }
}

}  // namespace

void InitProgramPaths() {
    char path[kProgramPathSize];
    GetProgramPath(path, sizeof(path));  // empty when unknown: no quoted path, no log
    QuotedProgramPath(path, programPath, sizeof(programPath));
    SetLogPath(LogPathForProgram(path).c_str());
}

void InstallService() {
    const ServiceHandle manager(OpenManager(SC_MANAGER_CREATE_SERVICE));
    const ServiceHandle service(
        CreateServiceA(manager.get(), kServiceName, kServiceName, kInstallAccess,
                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                       programPath, nullptr, nullptr, nullptr, nullptr, nullptr));
    if (service.get() == nullptr) Fatal("CreateService");
    // A crashed service comes back by itself. The service runs without these actions, so a
    // refusal is logged, not fatal.
    if (!SetServiceRecovery(service.get()))
        WriteLog("%s - %u\r\n", "ChangeServiceConfig2", GetLastError());
    StartServiceAndWait();
}

void UninstallService() {
    const OurService service(SC_MANAGER_CREATE_SERVICE);
    SERVICE_STATUS status;
    QueryStatus(service.get(), &status);
    if (status.dwCurrentState != SERVICE_STOPPED) {
        if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) {
            Fatal("ControlService");
        }
        Sleep(500);
    }
    // A service still stopping is removed by the manager once it has stopped.
    if (!DeleteService(service.get())) Fatal("DeleteService");
}

void StartServiceAndWait() {
    const OurService service(SC_MANAGER_ALL_ACCESS);
    StartAndWait(service.get());
}

void StopService() {
    const OurService service(SC_MANAGER_ALL_ACCESS);
    SERVICE_STATUS status;
    if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) Fatal("ControlService");
}
