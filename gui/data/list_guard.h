// The guard of the account list (StatusEvent): the window thread and the status pipe thread take
// it before they change the list's items.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// The lock itself. Waiting and taking are one step, so two threads never both obtain it.
class ListGuardEvent {
  public:
    virtual ~ListGuardEvent() = default;
    // Waits up to waitMs for the guard to be free and takes it. True when taken.
    virtual bool Take(uint32_t waitMs) = 0;
    // Frees the guard.
    virtual void Give() = 0;
};

// A free guard (on Windows an auto-reset event, created set); null when it cannot be made.
std::unique_ptr<ListGuardEvent> CreateListGuardEvent();

constexpr uint32_t kListGuardTimeout = 5000;  // milliseconds, in every use
constexpr uint32_t kListGuardAttemptWait = 10;

// Makes at most timeoutMs / 10 attempts of 10 ms while shuttingDown is not set. Between two
// attempts betweenAttempts runs when given (the window thread processes its pending messages
// there; the pipe thread passes none). False when the attempts are used up or shutdown began.
bool AcquireListGuard(ListGuardEvent* statusEvent, uint32_t timeoutMs,
                      const std::atomic<bool>& shuttingDown,
                      const std::function<void()>& betweenAttempts = nullptr);

void ReleaseListGuard(ListGuardEvent* statusEvent);
