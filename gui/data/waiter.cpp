/*
 * Sleeps once below 200 ms, otherwise in 100 ms slices with window messages handled between
 * slices.
 */
#include "gui/data/waiter.h"

void WaitWithMessages(Waiter& waiter, uint32_t milliseconds) {
    if (milliseconds < 200) {
        waiter.Sleep(milliseconds);
        return;
    }
    for (uint32_t round = 0; round < milliseconds / 100; ++round) {
        waiter.Sleep(100);
        waiter.HandleMessages();
    }
}
