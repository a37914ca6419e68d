/*
 * Adapts ServiceControlManager to the Win32 service API. The static_asserts pin the header's
 * access rights, states and error numbers to the platform's own constants, so ServiceManager can
 * compare and pass them without including windows.h. Opaque handles are cast to and from
 * SC_HANDLE, and both status queries reduce their result to the four fields of ServiceStatusInfo.
 * A failure returns false or a null handle and leaves its error for LastError, which must be read
 * before another platform call overwrites it.
 */
#include "gui/data/service_control_win32.h"

#include <windows.h>

#include "common/system/service_recovery.h"

static_assert(kServiceQueryConfig == SERVICE_QUERY_CONFIG, "access right");
static_assert(kServiceChangeConfig == SERVICE_CHANGE_CONFIG, "access right");
static_assert(kServiceQueryStatus == SERVICE_QUERY_STATUS, "access right");
static_assert(kServiceEnumerateDependents == SERVICE_ENUMERATE_DEPENDENTS, "access right");
static_assert(kServiceStart == SERVICE_START, "access right");
static_assert(kServiceStop == SERVICE_STOP, "access right");
static_assert(kServiceAllAccess == SERVICE_ALL_ACCESS, "access right");
static_assert(kStandardRightsRequired == STANDARD_RIGHTS_REQUIRED, "access right");
static_assert(kServiceStopped == SERVICE_STOPPED && kServiceStartPending == SERVICE_START_PENDING &&
                  kServiceStopPending == SERVICE_STOP_PENDING && kServiceRunning == SERVICE_RUNNING,
              "service states");
static_assert(kErrorServiceRequestTimeout == ERROR_SERVICE_REQUEST_TIMEOUT, "error number");
static_assert(kErrorServiceNoThread == ERROR_SERVICE_NO_THREAD, "error number");
static_assert(kErrorFilenameTooLong == ERROR_FILENAME_EXCED_RANGE, "error number");

namespace {

using Handle = ServiceControlManager::Handle;

// Handle is a uintptr_t, wide enough to carry the pointer-sized SC_HANDLE unchanged; 0 is the null
// handle in both forms.
SC_HANDLE Sc(Handle handle) { return reinterpret_cast<SC_HANDLE>(handle); }
Handle Of(SC_HANDLE handle) { return reinterpret_cast<Handle>(handle); }

void Copy(const SERVICE_STATUS& from, ServiceStatusInfo* to) {
    to->currentState = from.dwCurrentState;
    to->win32ExitCode = from.dwWin32ExitCode;
    to->checkPoint = from.dwCheckPoint;
    to->waitHint = from.dwWaitHint;
}

}  // namespace

Handle SystemServiceControl::OpenManager() {
    return Of(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
}

Handle SystemServiceControl::Open(Handle manager, const char* name, uint32_t access) {
    return Of(OpenServiceA(Sc(manager), name, access));
}

Handle SystemServiceControl::Create(Handle manager, const char* name, uint32_t access,
                                    const char* path) {
    // The name serves as both service name and display name. A null account makes the service run
    // as LocalSystem, and no load order group, dependencies or password are set.
    return Of(CreateServiceA(Sc(manager), name, name, access, SERVICE_WIN32_OWN_PROCESS,
                             SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, path, nullptr, nullptr,
                             nullptr, nullptr, nullptr));
}

bool SystemServiceControl::SetDescription(Handle service, const char* description) {
    SERVICE_DESCRIPTIONA info;
    // The structure's field is not const, but ChangeServiceConfig2A only reads the text here.
    info.lpDescription = const_cast<char*>(description);
    return ChangeServiceConfig2A(Sc(service), SERVICE_CONFIG_DESCRIPTION, &info) != FALSE;
}

bool SystemServiceControl::SetRecovery(Handle service) { return SetServiceRecovery(Sc(service)); }

bool SystemServiceControl::Delete(Handle service) { return DeleteService(Sc(service)) != FALSE; }

bool SystemServiceControl::Start(Handle service) {
    return StartServiceA(Sc(service), 0, nullptr) != FALSE;
}

bool SystemServiceControl::Stop(Handle service, ServiceStatusInfo* status) {
    SERVICE_STATUS s = {};
    // On failure status is left untouched; on success it holds the state the service reported in
    // reply to the stop control.
    if (!ControlService(Sc(service), SERVICE_CONTROL_STOP, &s)) return false;
    Copy(s, status);
    return true;
}

bool SystemServiceControl::Query(Handle service, ServiceStatusInfo* status) {
    SERVICE_STATUS s = {};
    if (!QueryServiceStatus(Sc(service), &s)) return false;
    Copy(s, status);
    return true;
}

bool SystemServiceControl::QueryEx(Handle service, ServiceStatusInfo* status) {
    SERVICE_STATUS_PROCESS s = {};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(Sc(service), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&s),
                              sizeof(s), &needed)) {
        return false;
    }
    // Only the four common fields are kept and the extended record's process fields are dropped,
    // so QueryEx and Query fill the same structure.
    status->currentState = s.dwCurrentState;
    status->win32ExitCode = s.dwWin32ExitCode;
    status->checkPoint = s.dwCheckPoint;
    status->waitHint = s.dwWaitHint;
    return true;
}

void SystemServiceControl::Close(Handle handle) { CloseServiceHandle(Sc(handle)); }

uint32_t SystemServiceControl::LastError() { return GetLastError(); }
