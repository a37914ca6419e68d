// Reports of the system that one of its addresses or links changed (Windows: NotifyAddrChange
// and a resume from standby; Linux: a netlink socket on the address groups and link changes),
// and the waits of the worker that such a report, a reload request or the StopEvent end.
// One watch per process; the waits and the watch belong to the worker thread.
#pragma once

#include <cstdint>

// Makes the channel through which other threads (the service's control handler) or signal
// handlers wake the worker. Call once before anything can post; false when it cannot be made.
bool PrepareWake();

// Starts watching for address changes. False when the system cannot report them; the waits
// then end by time, stop or reload only. Calling it again while watching changes nothing.
bool StartAddressWatch();

// Ends the watch (the worker's clean-up).
void StopAddressWatch();

// A report from outside the watch, such as a resume from standby. Safe from any thread and
// from a signal handler; nothing happens before PrepareWake.
void PostAddressReport();

// Asks the worker to read its settings again (Linux: SIGHUP). Safe as PostAddressReport.
void PostReloadRequest();

enum class WakeReason { kTimeOut, kStop, kWake };

// Waits up to milliseconds for the StopEvent, an address report or a reload request.
// *waited receives the milliseconds spent. kStop wins when the StopEvent is set.
WakeReason WaitForStopOrWake(uint32_t milliseconds, uint32_t* waited);

// Whether an address change was reported since the last call; clears it.
bool TakeAddressReport();
// Whether a reload was asked for since the last call; clears it.
bool TakeReloadRequest();
