/*
 * The Windows stop event. SetStopEvent keeps a caller's event HANDLE, StopRequested checks it
 * without waiting, and WaitForStop waits up to the given time or just sleeps when none is set.
 */
#include <windows.h>

#include "service/net/stop_event.h"

namespace {
HANDLE stopEvent = nullptr;
}

void SetStopEvent(void* handle) { stopEvent = static_cast<HANDLE>(handle); }

void* StopEventHandle() { return stopEvent; }

bool StopRequested() {
    return stopEvent != nullptr && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0;
}

bool WaitForStop(uint32_t milliseconds) {
    if (stopEvent == nullptr) {
        Sleep(milliseconds);
        return false;
    }
    return WaitForSingleObject(stopEvent, milliseconds) == WAIT_OBJECT_0;
}
