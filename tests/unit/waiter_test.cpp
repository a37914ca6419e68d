/*
 * Checks on a virtual clock starting at 1000 that WaitWithMessages sleeps a wait under 200 ms in
 * one go and splits longer ones into message-handling rounds.
 */
#include "gui/data/waiter.h"

#include <gtest/gtest.h>

#include "fakes/virtual_waiter.h"

namespace {

TEST(WaitWithMessages, ShortWaitsSleepPlainlyLongerOnesHandleMessages) {
    struct Row {
        uint32_t ms, slept;
        int rounds;
    };
    // Rounds last 100 ms and a remainder is dropped: 250 ms gives two rounds and only 200 ms
    // slept, 2000 ms gives twenty.
    const Row rows[] = {{0, 0, 0},     {150, 150, 0}, {199, 199, 0},
                        {200, 200, 2}, {250, 200, 2}, {2000, 2000, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        VirtualWaiter waiter;
        WaitWithMessages(waiter, row.ms);
        EXPECT_EQ(1000 + row.slept, waiter.now);
        EXPECT_EQ(row.rounds, waiter.messageRounds);
    }
}

}  // namespace
