// Native stand-in for the auto-reset event: a flag under a mutex.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "gui/data/list_guard.h"

namespace {

// A free_ flag under mutex_; Take clears it while holding the lock, so only one waiter can succeed
// after a Give.
class PosixListGuardEvent : public ListGuardEvent {
  public:
    bool Take(uint32_t waitMs) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate rechecks free_ after spurious wake-ups; on timeout wait_for returns its
        // last value, false when still taken.
        if (!changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return free_; }))
            return false;
        free_ = false;
        return true;
    }

    void Give() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_ = true;
        }
        // Notifies after unlocking; waking one waiter is enough, since only one can take the flag.
        changed_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool free_ = true;
};

}  // namespace

std::unique_ptr<ListGuardEvent> CreateListGuardEvent() {
    return std::unique_ptr<ListGuardEvent>(new PosixListGuardEvent);
}
