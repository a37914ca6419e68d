// Windows: NotifyAddrChange in overlapped mode (XP and later), so the worker's waits watch it
// beside the StopEvent and no thread is left blocked when the service stops; a resume from
// standby is posted by the control handler.
#include <windows.h>
#include <winsock2.h>
// After the socket headers, which it needs.
#include <iphlpapi.h>

#include "service/net/address_watch.h"
#include "service/net/stop_event.h"

namespace {

constexpr DWORD kCancelWaitMs = 1000;

HANDLE wakeEvent = nullptr;  // auto-reset; set by the posting threads
volatile LONG reportPending = 0;
volatile LONG reloadPending = 0;

// The pending change notification. The OVERLAPPED lives as long as the process, so a request
// the system has not finished cancelling can never write into freed memory.
OVERLAPPED notification = {};
HANDLE notificationHandle = nullptr;  // the system's; never closed
bool armed = false;

bool Arm() {
    ResetEvent(notification.hEvent);
    HANDLE handle = nullptr;
    // Anything but a pending request (Wine's stub, an old stack) means no reports.
    armed = NotifyAddrChange(&handle, &notification) == ERROR_IO_PENDING;
    if (armed) notificationHandle = handle;
    return armed;
}

// A finished notification is a report; the next one is asked for at once.
void CollectNotification() {
    if (!armed || WaitForSingleObject(notification.hEvent, 0) != WAIT_OBJECT_0) return;
    InterlockedExchange(&reportPending, 1);
    Arm();
}

bool Pending() { return reportPending != 0 || reloadPending != 0; }

}  // namespace

bool PrepareWake() {
    if (wakeEvent == nullptr) wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return wakeEvent != nullptr;
}

bool StartAddressWatch() {
    if (armed) return true;
    if (notification.hEvent == nullptr)
        notification.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return notification.hEvent != nullptr && Arm();
}

void StopAddressWatch() {
    if (armed) {
        // CancelIPChangeNotify exists from Vista on; on XP the thread that asked cancels its
        // own request (the worker asks and stops alike).
        typedef BOOL(WINAPI * CancelFunction)(LPOVERLAPPED);
        HMODULE iphlpapi = GetModuleHandleA("iphlpapi.dll");
        CancelFunction cancel = iphlpapi != nullptr
                                    ? reinterpret_cast<CancelFunction>(reinterpret_cast<void*>(
                                          GetProcAddress(iphlpapi, "CancelIPChangeNotify")))
                                    : nullptr;
        if (cancel != nullptr)
            cancel(&notification);
        else
            CancelIo(notificationHandle);
        armed = false;
        // A request that has not ended keeps its event: it may still be set by the system.
        if (WaitForSingleObject(notification.hEvent, kCancelWaitMs) != WAIT_OBJECT_0) return;
    }
    if (notification.hEvent != nullptr) CloseHandle(notification.hEvent);
    notification.hEvent = nullptr;
    InterlockedExchange(&reportPending, 0);
}

void PostAddressReport() {
    if (wakeEvent == nullptr) return;
    InterlockedExchange(&reportPending, 1);
    SetEvent(wakeEvent);
}

void PostReloadRequest() {
    if (wakeEvent == nullptr) return;
    InterlockedExchange(&reloadPending, 1);
    SetEvent(wakeEvent);
}

WakeReason WaitForStopOrWake(uint32_t milliseconds, uint32_t* waited) {
    const DWORD start = GetTickCount();
    WakeReason reason = WakeReason::kTimeOut;
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        const bool pending = Pending();
        if (spent >= milliseconds && !pending) break;
        const DWORD rest = pending || spent >= milliseconds ? 0 : milliseconds - spent;

        // The StopEvent comes first: of several signalled handles the wait names the first.
        HANDLE handles[3];
        DWORD count = 0;
        HANDLE stop = static_cast<HANDLE>(StopEventHandle());
        if (stop != nullptr) handles[count++] = stop;
        if (wakeEvent != nullptr) handles[count++] = wakeEvent;
        if (armed) handles[count++] = notification.hEvent;
        const DWORD result =
            count > 0 ? WaitForMultipleObjects(count, handles, FALSE, rest) : WAIT_FAILED;
        if (result == WAIT_FAILED) {
            // Nothing to wait on: the time passes, and what is pending ends the wait.
            if (!pending) Sleep(rest);
            if (pending) {
                reason = WakeReason::kWake;
                break;
            }
            continue;
        }
        if (stop != nullptr && result == WAIT_OBJECT_0) {
            reason = WakeReason::kStop;
            break;
        }
        CollectNotification();
        if (Pending()) {
            reason = WakeReason::kWake;
            break;
        }
    }
    if (waited != nullptr) *waited = GetTickCount() - start;
    return reason;
}

bool TakeAddressReport() {
    // A change during a pass finished the request while nobody waited for it.
    CollectNotification();
    return InterlockedExchange(&reportPending, 0) != 0;
}

bool TakeReloadRequest() { return InterlockedExchange(&reloadPending, 0) != 0; }
