// The worker thread's body: runs the update cycle against the real world until the StopEvent
// (created by ServiceMain before the thread starts, handed over with SetStopEvent) is set.
#pragma once

void RunUpdateWorkerOnPlatform();
