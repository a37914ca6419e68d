#include <windows.h>

#include "service/config/service_log.h"
#include "common/status/status_code.h"
#include "service/host/service_control.h"
#include "service/host/status_pipe.h"
#include "service/host/update_worker.h"
#include "service/net/stop_event.h"

namespace {

// The worker's buffers (request, answers, adapter list) need far more than a minimal stack.
constexpr SIZE_T kWorkerStack = 256 * 1024;
constexpr DWORD kPendingHintMs = 5000;

SERVICE_STATUS_HANDLE statusHandle = nullptr;
// Shared with ControlHandler, which runs on the dispatcher's thread.
volatile LONG workerRunning = 0;
HANDLE stopEvent = nullptr;

void ReportStatus(DWORD state, DWORD exitCode, DWORD checkpoint, DWORD waitHint) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
    status.dwWin32ExitCode = exitCode;
    status.dwServiceSpecificExitCode = 0;
    status.dwCheckPoint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : checkpoint;
    status.dwWaitHint = waitHint;
    SetServiceStatus(statusHandle, &status);
}

void WINAPI ControlHandler(DWORD control) {
    if (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_SHUTDOWN) return;
    ReportStatus(SERVICE_STOP_PENDING, 0, 1, kPendingHintMs);
    if (workerRunning) SetEvent(stopEvent);
}

DWORD WINAPI UpdateWorker(void*) {
    RunUpdateWorkerOnPlatform();
    return 0;
}

void WINAPI ServiceMain(DWORD, char**) {
    statusHandle = RegisterServiceCtrlHandlerA(kServiceName, ControlHandler);
    if (statusHandle == nullptr) return;
    ReportStatus(SERVICE_START_PENDING, 0, 0, kPendingHintMs);

    // The event exists before the worker does, so a stop can never arrive too early for it.
    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (stopEvent == nullptr) {
        DWORD error = GetLastError();
        WriteLog("CreateEvent() error %u\r\n", error);
        SendStatus(MakeStatusCode(kKindWorkerFailed, 0), nullptr, nullptr);
        ReportStatus(SERVICE_STOPPED, error, 0, 0);
        return;
    }
    SetStopEvent(stopEvent);  // the transport and the status pipe watch it too

    HANDLE worker = CreateThread(nullptr, kWorkerStack, UpdateWorker, nullptr,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (worker == nullptr) {
        DWORD error = GetLastError();
        SendStatus(MakeStatusCode(kKindWorkerFailed, 0), nullptr, nullptr);
        ReportStatus(SERVICE_STOPPED, error, 0, 0);
        return;
    }
    InterlockedExchange(&workerRunning, 1);
    ReportStatus(SERVICE_RUNNING, 0, 0, 0);
    WaitForSingleObject(worker, INFINITE);
    InterlockedExchange(&workerRunning, 0);
    CloseHandle(worker);
    SetStopEvent(nullptr);
    CloseHandle(stopEvent);
    ReportStatus(SERVICE_STOPPED, 0, 0, 0);
}

[[noreturn]] void FatalDispatcher() {
    DWORD code = GetLastError();
    WriteLog("%s - %u\r\n", "StartServiceCtrlDispatcher", code);
    ExitProcess(code);
}

}  // namespace

void RunServiceDispatcher() {
    char name[64];
    lstrcpynA(name, kServiceName, sizeof(name));
    SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherA(table)) FatalDispatcher();
}
