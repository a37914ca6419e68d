// The StopEvent of the Linux daemon: an eventfd that becomes readable when the event is set and
// stays so (nobody ever reads it), like a manual-reset event.
#pragma once

// Creates the process's event and hands it over with SetStopEvent. False when it cannot be
// made; calling it again keeps the first one.
bool CreateStopEvent();

// Sets the process's event; safe in a signal handler.
void SignalStopEvent();

// The descriptor of the event handed over (for poll); -1 when there is none.
int StopEventFd();

// Milliseconds of the monotonic clock, low 32 bits; compare differences unsigned.
unsigned MonotonicMilliseconds();
