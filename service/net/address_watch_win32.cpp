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

// The pending change notification. The OVERLAPPED and its event live as long as the process,
// so a request the system has not finished can never write into freed memory or set a closed
// handle.
OVERLAPPED notification = {};
HANDLE notificationHandle = nullptr;  // the system's; never closed
bool armed = false;
bool stuck = false;  // a request that could not be cancelled is still out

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
    if (stuck) return false;
    if (notification.hEvent == nullptr)
        notification.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return notification.hEvent != nullptr && Arm();
}

void StopAddressWatch() {
    if (armed) {
        armed = false;
        // CancelIPChangeNotify exists from Vista on; on XP the thread that asked cancels its
        // own request (the worker asks and stops alike).
        typedef BOOL(WINAPI * CancelFunction)(LPOVERLAPPED);
        HMODULE iphlpapi = GetModuleHandleA("iphlpapi.dll");
        CancelFunction cancel = iphlpapi != nullptr
                                    ? reinterpret_cast<CancelFunction>(reinterpret_cast<void*>(
                                          GetProcAddress(iphlpapi, "CancelIPChangeNotify")))
                                    : nullptr;
        const BOOL cancelled =
            cancel != nullptr ? cancel(&notification) : CancelIo(notificationHandle);
        // A cancelled request ends at once. One that cannot be cancelled (Wine's stub never
        // finishes) keeps the OVERLAPPED and its event, so it is never asked again; the stop
        // does not wait for it.
        if (!cancelled || WaitForSingleObject(notification.hEvent, kCancelWaitMs) != WAIT_OBJECT_0)
            stuck = true;
    }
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
