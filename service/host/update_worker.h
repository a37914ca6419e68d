// The worker thread's body: runs the update cycle against the real world until stopEvent
// (a HANDLE, created by ServiceMain before the thread starts) is set.
#pragma once

void RunUpdateWorker(void* stopEvent);
