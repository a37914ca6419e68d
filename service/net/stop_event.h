// The service's StopEvent as the transport and the address detection see it: a manual-reset
// event created by the service before the worker starts and set by the control handler.
#pragma once

// Hands over the event (a HANDLE); nullptr means no event, so nothing is ever stopped.
void SetStopEvent(void* handle);
void* StopEventHandle();

// True once the event is set. Tests it without waiting.
bool StopRequested();
