// The service's StopEvent as the transport and the address detection see it: a manual-reset
// event created by the service before the worker starts and set by the control handler (on
// Linux by the signal handler of SIGTERM and SIGINT).
#pragma once

#include <cstdint>

// Hands over the event (Windows: a HANDLE; Linux: a pointer to the eventfd's number); nullptr
// means no event, so nothing is ever stopped.
void SetStopEvent(void* handle);
void* StopEventHandle();

// True once the event is set. Tests it without waiting.
bool StopRequested();

// Waits up to milliseconds for the event; true when it is set. Without an event it only waits.
bool WaitForStop(uint32_t milliseconds);
