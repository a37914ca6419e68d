// The system's clock and sleeps for the configuration program's waits.
#pragma once

#include "gui/data/waiter.h"

class SystemWaiter : public Waiter {
  public:
    // handleMessages: the window thread's waiter processes its pending messages between
    // sleeps; the pipe thread's does not.
    explicit SystemWaiter(bool handleMessages) : handleMessages_(handleMessages) {}
    uint32_t TickCount() override;
    void Sleep(uint32_t milliseconds) override;
    void HandleMessages() override;

  private:
    bool handleMessages_;
};
