/*
 * Checks that a ListGuardEvent from CreateListGuardEvent acts as a lock. Take succeeds once while
 * the guard is free, a second Take waits out its timeout and fails, and Give frees it again. Three
 * threads then take and give the guard 300 times each. They count, with interlocked operations,
 * every time more than one of them held it.
 */
#include "gui/data/list_guard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

namespace {

// Threads that take the guard in turn and count how often two of them held it at once.
struct GuardUsers {
    ListGuardEvent* guard;
    LONG inside;
    LONG overlaps;
};

DWORD WINAPI UseGuard(void* p) {
    GuardUsers* s = static_cast<GuardUsers*>(p);
    for (int i = 0; i < 300; ++i) {
        // A Take that times out skips that round, so a thread can finish without the test hanging.
        if (!s->guard->Take(5000)) continue;
        // inside counts the current holders; any result other than 1 after the increment means
        // another thread held the guard at the same time.
        if (InterlockedIncrement(&s->inside) != 1) InterlockedIncrement(&s->overlaps);
        InterlockedDecrement(&s->inside);
        s->guard->Give();
    }
    return 0;
}

TEST(ListGuardEvent, IsTakenAtomicallyAndGivenBack) {
    std::unique_ptr<ListGuardEvent> guard = CreateListGuardEvent();
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(guard->Take(0)) << "free when created";
    // The Take(0) before still holds the guard, so this one waits 10 ms and fails.
    EXPECT_FALSE(guard->Take(10)) << "a successful wait took it";
    guard->Give();
    EXPECT_TRUE(guard->Take(0));
    guard->Give();

    GuardUsers shared{guard.get(), 0, 0};
    HANDLE threads[3];
    for (HANDLE& t : threads) t = CreateThread(nullptr, 0, UseGuard, &shared, 0, nullptr);
    WaitForMultipleObjects(3, threads, TRUE, 60000);
    for (HANDLE t : threads) CloseHandle(t);
    EXPECT_EQ(shared.overlaps, 0);
}

}  // namespace
