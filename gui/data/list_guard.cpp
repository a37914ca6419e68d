/*
 * Takes and frees the account list's guard by polling it in short slices, checking for shutdown
 * before each try.
 */
#include "gui/data/list_guard.h"

bool AcquireListGuard(ListGuardEvent* statusEvent, uint32_t timeoutMs,
                      const std::atomic<bool>& shuttingDown,
                      const std::function<void()>& betweenAttempts) {
    if (statusEvent == nullptr) return false;
    // Integer division: 5000 ms gives 500 tries of 10 ms; a timeout under 10 gives no try at all
    // and false.
    for (uint32_t attempt = 0; attempt < timeoutMs / kListGuardAttemptWait; ++attempt) {
        if (shuttingDown.load()) return false;
        if (statusEvent->Take(kListGuardAttemptWait)) return true;
        if (betweenAttempts) betweenAttempts();
    }
    return false;
}

void ReleaseListGuard(ListGuardEvent* statusEvent) {
    if (statusEvent != nullptr) statusEvent->Give();
}
