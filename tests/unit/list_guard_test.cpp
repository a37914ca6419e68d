/*
 * Tests AcquireListGuard's retry loop, how it reacts to the shutdown flag, and the real guard from
 * CreateListGuardEvent. ScriptedGuard fails each Take until freeAfter attempts have passed, so the
 * test can read off how many attempts were made and how many callbacks ran between them. The last
 * test checks that the real guard lets only one thread in at a time.
 */
#include "gui/data/list_guard.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A guard that is taken by someone else until `freeAfter` attempts have been made; it never
// really waits.
class ScriptedGuard : public ListGuardEvent {
  public:
    // Each attempt must ask for 10 ms. With a 5000 ms time-out the table expects 500 attempts, and
    // with 9 ms none, so the number of attempts is the time-out divided by 10, rounded down.
    bool Take(uint32_t waitMs) override {
        EXPECT_EQ(waitMs, 10u);
        // The count is incremented first, so attempt n succeeds once n > freeAfter. With freeAfter
        // 0 the first attempt succeeds; with 499 the 500th does.
        return ++attempts > freeAfter;
    }
    void Give() override { ++gives; }

    // The default of 1 << 30 is never reached within any tested time-out, so the guard stays
    // taken.
    int freeAfter = 1 << 30;
    int attempts = 0;
    int gives = 0;
};

TEST(ListGuard, AttemptsAreCountedAndMessagesProcessedBetweenThem) {
    struct Row {
        const char* name;
        uint32_t timeout;
        int freeAfter;
        bool taken;
        int attempts;
        int between;
    };
    // The callback runs once after each failed attempt. 499 failures followed by a success give
    // 499 calls, and 500 failures give 500, including one after the last failure.
    const Row rows[] = {
        {"free at once", 5000, 0, true, 1, 0},
        {"free at the last attempt", 5000, 499, true, 500, 499},
        {"never free: 500 attempts in 5000 ms", 5000, 1 << 30, false, 500, 500},
        {"a time-out below one attempt makes none", 9, 0, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedGuard guard;
        guard.freeAfter = row.freeAfter;
        std::atomic<bool> shuttingDown{false};
        int between = 0;
        EXPECT_EQ(AcquireListGuard(&guard, row.timeout, shuttingDown, [&] { ++between; }),
                  row.taken);
        EXPECT_EQ(guard.attempts, row.attempts);
        EXPECT_EQ(between, row.between);
    }
}

// The callback sets the flag on its third call, so no fourth attempt is made. A second call with
// the flag already set makes no attempt at all.
TEST(ListGuard, ShutdownEndsTheWaiting) {
    ScriptedGuard guard;
    std::atomic<bool> shuttingDown{false};
    int between = 0;
    EXPECT_FALSE(AcquireListGuard(&guard, 5000, shuttingDown, [&] {
        if (++between == 3) shuttingDown = true;
    }));
    EXPECT_EQ(guard.attempts, 3);
    EXPECT_FALSE(AcquireListGuard(&guard, 5000, shuttingDown));
    EXPECT_EQ(guard.attempts, 3);
}

TEST(ListGuard, TheRealGuardIsTakenByOneThreadAtATime) {
    std::unique_ptr<ListGuardEvent> guard = CreateListGuardEvent();
    ASSERT_NE(guard, nullptr);
    std::atomic<bool> shuttingDown{false};

    // Once the guard is taken, a second acquire from the same thread fails within 20 ms.
    ASSERT_TRUE(AcquireListGuard(guard.get(), kListGuardTimeout, shuttingDown));
    EXPECT_FALSE(AcquireListGuard(guard.get(), 20, shuttingDown)) << "already taken";
    ReleaseListGuard(guard.get());

    // These are plain ints protected only by the guard. A maxInside of 1 shows that no two threads
    // were inside at once, and 800 entries (4 threads by 200) show that no acquire timed out.
    int inside = 0, maxInside = 0, entries = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (!AcquireListGuard(guard.get(), kListGuardTimeout, shuttingDown)) continue;
                maxInside = std::max(maxInside, ++inside);
                ++entries;
                --inside;
                ReleaseListGuard(guard.get());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(maxInside, 1);
    EXPECT_EQ(entries, 800);
}

}  // namespace
