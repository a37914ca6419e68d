/*
 * Checks that WaitWithMessages dispatches posted window messages only when its SystemWaiter was
 * built to handle them and the wait is long enough, that it still waits at least the requested
 * time, and that it leaves WM_QUIT queued. A message-only window whose procedure counts WM_APP
 * messages into a shared counter lets the tests observe delivery. The counter is reset in SetUp
 * and before each row.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "gui/data/waiter_win32.h"

namespace {

int delivered = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        ++delivered;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class WaiterWin : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VkWaiterTest";
        RegisterClassA(&wc);
        window_ = CreateWindowA("VkWaiterTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_NE(nullptr, window_);
        delivered = 0;
    }
    void TearDown() override { DestroyWindow(window_); }
    HWND window_ = nullptr;
};

TEST_F(WaiterWin, TheWindowThreadsWaitHandlesMessages) {
    struct Row {
        bool handles;
        uint32_t ms;
        int delivered;
    };
    // Below 200 ms a wait is a plain sleep even on the window thread.
    const Row rows[] = {{true, 300, 1}, {true, 150, 0}, {false, 300, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        SystemWaiter waiter(row.handles);
        delivered = 0;
        PostMessageA(window_, WM_APP, 0, 0);
        DWORD begin = GetTickCount();
        WaitWithMessages(waiter, row.ms);
        DWORD took = GetTickCount() - begin;
        EXPECT_EQ(row.delivered, delivered);
        EXPECT_GE(took + 20, row.ms);  // the tick's granularity aside
        // Drain whatever is still queued so that a message the wait did not dispatch cannot reach
        // the next row.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
}

TEST_F(WaiterWin, AQuitMessageIsLeftForTheProgramsLoop) {
    SystemWaiter waiter(true);
    PostQuitMessage(3);
    WaitWithMessages(waiter, 200);
    MSG msg;
    // The wait must not consume WM_QUIT, and its exit code 3 must survive for the program's loop.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
}

}  // namespace
