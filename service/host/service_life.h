// The service's life as the Service Control Manager sees it, kept consistent between
// ControlHandler (on the dispatcher's thread) and ServiceMain: once the service has reported
// itself stopped, no control reports stop-pending again or touches the StopEvent, which is
// closed by then.
#pragma once

#include <cstdint>
#include <mutex>

enum class ServiceState { kStartPending, kRunning, kStopPending, kStopped };

// What the life acts on: the status reports and the StopEvent.
class ServiceLifeWorld {
  public:
    virtual ~ServiceLifeWorld() = default;
    virtual void Report(ServiceState state, uint32_t exitCode, uint32_t checkpoint,
                        uint32_t waitHint) = 0;
    virtual void SetStopEvent() = 0;
    virtual void CloseStopEvent() = 0;
};

class ServiceLife {
  public:
    explicit ServiceLife(ServiceLifeWorld& world) : world_(world) {}

    // The worker exists: reported running; stop controls set the event from now on.
    void WorkerStarted();
    // A stop or shutdown control: stop-pending (checkpoint 1, 5000 ms) and the event set while
    // the worker runs; nothing once the service is stopped.
    void StopControl();
    // The end: closes the event and reports stopped with exitCode, exactly once.
    void Stopped(uint32_t exitCode);

  private:
    ServiceLifeWorld& world_;
    std::mutex lock_;
    bool workerRunning_ = false;
    bool stopped_ = false;
};
