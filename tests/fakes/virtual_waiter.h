// A virtual clock for the configuration program's waits: sleeping moves the clock on at once.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/data/waiter.h"

class VirtualWaiter : public Waiter {
  public:
    uint32_t TickCount() override { return now; }
    void Sleep(uint32_t milliseconds) override {
        sleeps.push_back(milliseconds);
        now += milliseconds;
    }
    void HandleMessages() override { ++messageRounds; }

    uint32_t now = 1000;
    std::vector<uint32_t> sleeps;
    int messageRounds = 0;
};
