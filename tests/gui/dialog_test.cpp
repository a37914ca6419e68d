// The themed message dialog, asked for from another thread as the pipe thread would: its size,
// outline, the places of "Ja" and "Nein", and what a click on each area returns.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "gui/shell/dialog_form_win32.h"
#include "gui/toolkit/gdi_win32.h"
#include "gui/toolkit/window_win32.h"
#include "gui_probe.h"

namespace {

using probe::Rgb;

// The owner runs on a window thread of its own and hands WM_SHOWDIALOG to the dialog handler.
class Owner : public tk::Window {
  public:
    // Runs on the window thread, so the dialog is shown from that thread.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SHOWDIALOG) {
            OnShowDialogMessage(wParam, lParam);
            return 0;
        }
        return Window::OnMessage(message, wParam, lParam);
    }
};

// The test thread reads pixels, a window thread owns the owner window and its message loop, and an
// asker thread calls MessageDialog, which blocks until the dialog closes.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VK_REQUIRE_DISPLAY();
        ui_ = std::thread([this] {
            Owner owner;
            tk::Window::RegisterWindowClass("VkDialogOwner",
                                            reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
            owner.Create("VkDialogOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 200, 150, 491, 362,
                         nullptr);
            // uiThread_ is stored before ownerWindow_, so once SetUp sees the window, the thread
            // id is set for TearDown.
            uiThread_ = GetCurrentThreadId();
            ownerWindow_ = owner.hwnd();
            MSG msg;
            // The loop ends on WM_QUIT (0) and on error (-1).
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            owner.Destroy();
        });
        ASSERT_TRUE(probe::WaitFor([this] { return ownerWindow_.load() != nullptr; }));
    }
    void TearDown() override {
        if (ui_.joinable()) {
            // WM_QUIT posted to the thread ends its loop; the owner is destroyed there before the
            // join returns.
            PostThreadMessageA(uiThread_, WM_QUIT, 0, 0);
            ui_.join();
        }
    }

    // Asks from a third thread; returns the dialog's window once it is shown.
    HWND Ask(int kind, const char* caption, const char* text) {
        // -1 marks a caller that is still blocked, since the dialog returns 0 or 1.
        result_ = -1;
        // Only the pointers are copied, so caption and text must live until Answer joins. Every
        // Ask needs an Answer before the next Ask or the end of the test, because assigning to or
        // destroying a joinable std::thread calls std::terminate.
        asker_ = std::thread(
            [=] { result_ = MessageDialog(ownerWindow_.load(), kind, caption, "%s", text); });
        HWND dialog = nullptr;
        // FindTopLevel matches a visible window of the class in any process. On timeout dialog
        // stays nullptr, which the tests assert against.
        probe::WaitFor([&] {
            dialog = probe::FindTopLevel("TDialogForm");
            return dialog != nullptr;
        });
        Sleep(100);  // painting
        return dialog;
    }
    // Blocks until the dialog has closed and MessageDialog has returned.
    int Answer() {
        asker_.join();
        return result_;
    }

    std::thread ui_;
    std::atomic<DWORD> uiThread_{0};
    std::atomic<HWND> ownerWindow_{nullptr};
    std::thread asker_;
    std::atomic<int> result_{-1};
};

SIZE SizeOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

TEST_F(DialogTest, TwoLineNoticeIs290By90AndClosesOnItsMark) {
    // The backslash splits the text into two lines, yet the window text keeps it as given. Two
    // lines give a height of 90, one line gives 70 (20 + 42 + 8).
    HWND dialog = Ask(Notice, nullptr, "Erste Zeile\\Zweite Zeile");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(probe::Text(dialog), "Erste Zeile\\Zweite Zeile");
    EXPECT_EQ(SizeOf(dialog).cx, 290);
    EXPECT_EQ(SizeOf(dialog).cy, 90);
    EXPECT_EQ(result_, -1) << "the caller waits while the dialog is open";
    // The pale yellow face, the frame colour at the left edge, a rounded outline.
    EXPECT_EQ(probe::WindowPixel(dialog, 150, 30), (Rgb{249, 254, 188}));
    EXPECT_EQ(probe::WindowPixel(dialog, 0, 45), (Rgb{137, 137, 137}));
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(dialog, region), ERROR);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_TRUE(PtInRegion(region, 145, 45));
    DeleteObject(region);
    // A click beside every area does nothing.
    probe::Click(dialog, 150, 40);
    Sleep(200);
    EXPECT_TRUE(IsWindow(dialog));
    probe::Click(dialog, 290 - 20, 15);
    EXPECT_EQ(Answer(), 0);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(DialogTest, QuestionAreasAndResults) {
    // Each row opens a fresh dialog and clicks 5 pixels inside an area's top-left corner; "Ja"
    // gives 1, and both "Nein" and the close mark give 0.
    struct Row {
        const char* name;
        int x, y;
        int expected;
    } rows[] = {
        {"Ja", 72 + 5, 89 + 5, 1},
        {"Nein", 186 + 5, 89 + 5, 0},
        {"close mark", 290 - 15, 12, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND dialog = Ask(Question, "Frage", "Soll es sein?\\Wirklich?");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(SizeOf(dialog).cx, 290);
        EXPECT_EQ(SizeOf(dialog).cy, 115);
        // "Ja" and "Nein" are drawn in blue at the top-left corners of their areas.
        int blueJa = 0, blueNein = 0;
        // Scans a 15 by 16 block at each area's top-left for pure blue text pixels.
        for (int y = 89; y < 105; ++y) {
            for (int x = 0; x < 15; ++x) {
                if (probe::WindowPixel(dialog, 72 + x, y) == (Rgb{0, 0, 255})) ++blueJa;
                if (probe::WindowPixel(dialog, 186 + x, y) == (Rgb{0, 0, 255})) ++blueNein;
            }
        }
        EXPECT_GT(blueJa, 5);
        EXPECT_GT(blueNein, 5);
        probe::Click(dialog, row.x, row.y);
        EXPECT_EQ(Answer(), row.expected);
    }
}

TEST_F(DialogTest, LongTextWidensTheDialog) {
    // Sixty 'W's measure more than 270 pixels, which the assert below confirms, so the width must
    // follow the text: its extent plus 20.
    const std::string text(60, 'W');
    HWND dialog = Ask(Notice, "Ein sehr langer Titel mit mehr als 35 Zeichen", text.c_str());
    ASSERT_NE(dialog, nullptr);
    HDC screen = GetDC(nullptr);
    HFONT font = tk::MakeFont("Verdana", -11);
    // The old font is put back before the new one is deleted.
    HGDIOBJ old = SelectObject(screen, font);
    SIZE extent;
    GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    ASSERT_GT(extent.cx, 270);
    EXPECT_EQ(SizeOf(dialog).cx, extent.cx + 20);
    EXPECT_EQ(SizeOf(dialog).cy, 20 + 42 + 8);
    probe::Click(dialog, SizeOf(dialog).cx - 15, 12);
    EXPECT_EQ(Answer(), 0);
}

TEST_F(DialogTest, EmptyTextShowsNothing) {
    // Empty text returns 0 at once on this thread and shows no window, so Ask, which waits for a
    // window, is not used here.
    EXPECT_EQ(MessageDialog(ownerWindow_.load(), Question, nullptr, "%s", ""), 0);
    EXPECT_EQ(probe::FindTopLevel("TDialogForm"), nullptr);
}

}  // namespace
