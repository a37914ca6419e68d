/*
 * Each transition holds lock_, so a stop control on the dispatcher's thread and ServiceMain's
 * calls never interleave, and stopped_ turns every later call into nothing.
 */
#include "service/host/service_life.h"

namespace {

constexpr uint32_t kPendingHintMs = 5000;

}  // namespace

void ServiceLife::WorkerStarted() {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopped_) return;
    workerRunning_ = true;
    world_.Report(ServiceState::kRunning, 0, 0, 0);
}

void ServiceLife::StopControl() {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopped_) return;
    world_.Report(ServiceState::kStopPending, 0, 1, kPendingHintMs);
    // Before WorkerStarted, only stop-pending is reported and the event stays unset.
    if (workerRunning_) world_.SetStopEvent();
}

void ServiceLife::Stopped(uint32_t exitCode) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopped_) return;
    stopped_ = true;
    workerRunning_ = false;
    world_.CloseStopEvent();
    world_.Report(ServiceState::kStopped, exitCode, 0, 0);
}
