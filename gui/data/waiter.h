// Time and waiting as the configuration program sees them, behind one seam so that tests run
// on a virtual clock instead of sleeping.
#pragma once

#include <cstdint>

class Waiter {
  public:
    virtual ~Waiter() = default;
    // A millisecond tick that wraps around; only differences are used.
    virtual uint32_t TickCount() = 0;
    // A plain sleep.
    virtual void Sleep(uint32_t milliseconds) = 0;
    // Handles the window's pending messages; does nothing off the window thread.
    virtual void HandleMessages() = 0;
};

// Keeps the window responsive while waiting: below 200 ms one plain sleep; otherwise
// milliseconds / 100 rounds (rounded down) of a 100 ms sleep followed by the pending messages.
void WaitWithMessages(Waiter& waiter, uint32_t milliseconds);
