#include <windows.h>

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
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) path[0] = '\0';
    QuotedProgramPath(path, programPath, sizeof(programPath));
    SetLogPath(LogPathForProgram(path).c_str());
}

void InstallService() {
    SC_HANDLE manager = OpenManager(SC_MANAGER_CREATE_SERVICE);
    SC_HANDLE service =
        CreateServiceA(manager, kServiceName, kServiceName, kInstallAccess,
                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                       programPath, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service == nullptr) Fatal("CreateService");
    // A crashed service comes back by itself. The service runs without these actions, so a
    // refusal is logged, not fatal.
    if (!SetServiceRecovery(service))
        WriteLog("%s - %u\r\n", "ChangeServiceConfig2", GetLastError());
    StartServiceAndWait();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

void UninstallService() {
    SC_HANDLE manager = OpenManager(SC_MANAGER_CREATE_SERVICE);
    SC_HANDLE service = OpenOurService(manager);
    SERVICE_STATUS status;
    QueryStatus(service, &status);
    if (status.dwCurrentState != SERVICE_STOPPED) {
        if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) Fatal("ControlService");
        Sleep(500);
    }
    // A service still stopping is removed by the manager once it has stopped.
    if (!DeleteService(service)) Fatal("DeleteService");
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

void StartServiceAndWait() {
    SC_HANDLE manager = OpenManager(SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenOurService(manager);
    StartAndWait(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

void StopService() {
    SC_HANDLE manager = OpenManager(SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenOurService(manager);
    SERVICE_STATUS status;
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) Fatal("ControlService");
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}
