#include <windows.h>

#include "common/status/status_code.h"
#include "service/config/service_log.h"
#include "service/host/service_control.h"
#include "service/host/service_life.h"
#include "service/host/status_pipe.h"
#include "service/host/update_worker.h"
#include "service/net/address_watch.h"
#include "service/net/stop_event.h"

namespace {

// The worker's buffers (request, answers, adapter list) need far more than a minimal stack.
constexpr SIZE_T kWorkerStack = 256 * 1024;
constexpr DWORD kPendingHintMs = 5000;  // of the start

SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopEvent = nullptr;

void ReportStatus(DWORD state, DWORD exitCode, DWORD checkpoint, DWORD waitHint) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // The resume from standby wakes the worker: the machine's address may have changed.
    status.dwControlsAccepted =
        state == SERVICE_START_PENDING
            ? 0
            : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_POWEREVENT;
    status.dwWin32ExitCode = exitCode;
    status.dwServiceSpecificExitCode = 0;
    status.dwCheckPoint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : checkpoint;
    status.dwWaitHint = waitHint;
    SetServiceStatus(statusHandle, &status);
}

class PlatformLifeWorld : public ServiceLifeWorld {
  public:
    void Report(ServiceState state, uint32_t exitCode, uint32_t checkpoint,
                uint32_t waitHint) override {
        const DWORD states[] = {SERVICE_START_PENDING, SERVICE_RUNNING, SERVICE_STOP_PENDING,
                                SERVICE_STOPPED};
        ReportStatus(states[static_cast<int>(state)], exitCode, checkpoint, waitHint);
    }
    void SetStopEvent() override { SetEvent(stopEvent); }
    void CloseStopEvent() override {
        ::SetStopEvent(nullptr);
        if (stopEvent != nullptr) CloseHandle(stopEvent);
        stopEvent = nullptr;
    }
};

PlatformLifeWorld lifeWorld;
// Shared by ControlHandler (the dispatcher's thread) and ServiceMain.
ServiceLife life(lifeWorld);

// The extended handler (XP has it) also hears of power events.
DWORD WINAPI ControlHandler(DWORD control, DWORD eventType, void*, void*) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
            life.StopControl();
            return NO_ERROR;
        case SERVICE_CONTROL_POWEREVENT:
            if (eventType == PBT_APMRESUMEAUTOMATIC) PostAddressReport();
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

DWORD WINAPI UpdateWorker(void*) {
    RunUpdateWorkerOnPlatform();
    return 0;
}

void WINAPI ServiceMain(DWORD, char**) {
    // Before the handler exists, so a resume can always wake the worker.
    PrepareWake();
    statusHandle = RegisterServiceCtrlHandlerExA(kServiceName, ControlHandler, nullptr);
    if (statusHandle == nullptr) return;
    ReportStatus(SERVICE_START_PENDING, 0, 0, kPendingHintMs);

    // The event exists before the worker does, so a stop can never arrive too early for it.
    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (stopEvent == nullptr) {
        DWORD error = GetLastError();
        WriteLog("CreateEvent() error %u\r\n", error);
        SendStatus(MakeStatusCode(kKindWorkerFailed, 0), nullptr, nullptr);
        life.Stopped(error);
        return;
    }
    SetStopEvent(stopEvent);  // the transport and the status pipe watch it too

    HANDLE worker = CreateThread(nullptr, kWorkerStack, UpdateWorker, nullptr,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (worker == nullptr) {
        DWORD error = GetLastError();
        SendStatus(MakeStatusCode(kKindWorkerFailed, 0), nullptr, nullptr);
        life.Stopped(error);
        return;
    }
    life.WorkerStarted();
    // The worker's waits are all bounded and watch the event, so this wait ends after a stop.
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    life.Stopped(0);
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
