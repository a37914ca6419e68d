// The owner-drawn button as the user sees it: gradient rows, frames, caption colours, its
// rounded outline and when a click counts.
#include <gtest/gtest.h>
#include <windows.h>

#include "gui/shell/my_button_win32.h"
#include "gui_probe.h"

namespace {

using probe::Rgb;

// Hosts one TMyButton at (20, 30), 100 by 20, inside a visible popup, and counts its clicks, so
// each test can read the button's pixels on screen and its click count.
class Host : public tk::Window {
  public:
    bool Make() {
        RegisterWindowClass("VkButtonHost", reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        // WS_CLIPCHILDREN keeps the host's own painting off the button's area, so the pixels read
        // belong to the button alone.
        if (!Create("VkButtonHost", "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 100, 100,
                    200, 80, nullptr)) {
            return false;
        }
        if (!button.Create(hwnd_)) return false;
        // With a width of 100 and a height of 20, the round region leaves out column 99 and row
        // 19, so the tests read the frame at column 98 and row 18.
        button.Place(20, 30, 100, 20);
        ShowWindow(button.hwnd(), SW_SHOW);
        // The only effect of a click the tests can observe; each counted click adds one.
        button.onClick = [this] { ++clicks; };
        return true;
    }
    // Repaints the host and the button at once, then pumps, waits 50 ms and pumps again, so
    // messages arriving during the pause are also handled before any pixel is read.
    void Settle() {
        RedrawWindow(hwnd_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        probe::Pump();
        Sleep(50);
        probe::Pump();
    }
    TMyButton button;
    int clicks = 0;
};

class ButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VK_REQUIRE_DISPLAY();
        ASSERT_TRUE(host.Make());
    }
    // Reads the screen, not the window's memory, so the host must stay visible and uncovered while
    // a test runs.
    Rgb Pixel(int x, int y) { return probe::WindowPixel(host.button.hwnd(), x, y); }
    Host host;
};

const Rgb kFrameNormal{136, 136, 136};
const Rgb kFramePressed{200, 200, 200};

TEST_F(ButtonTest, EnabledRowsRunThroughTheBlueGradient) {
    host.button.SetEnabled(true);
    host.Settle();
    // Each row's line reaches the row at its right half. The round region leaves out the
    // right column and the bottom row, so the frame runs along rows 0 and 18.
    for (int row = 1; row < 18; ++row) {
        SCOPED_TRACE(row);
        // Row 1 gives (196, 196, 255) and row 17 gives (244, 244, 255); rows 0 and 18 hold the
        // frame instead.
        const int v = 193 + 3 * row;
        EXPECT_EQ(Pixel(80, row), (Rgb{v, v, 255}));
    }
    EXPECT_EQ(Pixel(50, 0), kFrameNormal);
    EXPECT_EQ(Pixel(50, 18), kFrameNormal);
    EXPECT_EQ(Pixel(0, 10), kFrameNormal);
    EXPECT_EQ(Pixel(98, 10), kFrameNormal);
}

TEST_F(ButtonTest, DisabledShowsGreyCaptionOnThePlainFace) {
    host.button.SetCaption("Konto Speichern");
    host.button.SetEnabled(false);
    host.Settle();
    const Rgb face = probe::ToRgb(GetSysColor(COLOR_BTNFACE));
    // Grey pixels are caption pixels. Pixels with blue 255 and red below 255 would be gradient or
    // blue caption, and white is left out.
    int grey = 0, blue = 0;
    for (int y = 1; y < 18; ++y) {
        for (int x = 1; x < 98; ++x) {
            const Rgb c = Pixel(x, y);
            if (c == kFrameNormal) ++grey;
            if (c.b == 255 && c.r < 255) ++blue;
        }
    }
    EXPECT_GT(grey, 20) << "the caption is drawn in (136, 136, 136)";
    EXPECT_EQ(blue, 0) << "no gradient and no blue caption";
    // (5, 3) lies left of the caption, where only the plain face shows.
    EXPECT_EQ(Pixel(5, 3), face);
    EXPECT_EQ(Pixel(0, 10), kFrameNormal);
}

TEST_F(ButtonTest, OutlineIsRoundedWithFivePixelCorners) {
    host.Settle();
    // An empty region that GetWindowRgn fills with a copy of the button's region; ERROR means the
    // button has none.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(host.button.hwnd(), region), ERROR);
    RECT box;
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    // The platform's round rectangle leaves out the right and bottom edge.
    EXPECT_EQ(box.right, 99);
    EXPECT_EQ(box.bottom, 19);
    // The corner pixel lies outside and (2, 2) lies inside, which fits the rounded corners.
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 98, 18));
    EXPECT_TRUE(PtInRegion(region, 2, 2));
    EXPECT_TRUE(PtInRegion(region, 50, 0));
    DeleteObject(region);
}

TEST_F(ButtonTest, PressedFrameAndClickOnlyOnReleaseOverTheButton) {
    host.button.SetEnabled(true);
    host.Settle();
    HWND b = host.button.hwnd();
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, probe::Point(50, 10));
    host.Settle();
    EXPECT_EQ(Pixel(0, 10), kFramePressed);
    EXPECT_EQ(host.clicks, 0);
    // Released beside the button: no click, the frame returns.
    SendMessageA(b, WM_LBUTTONUP, 0, probe::Point(150, 10));
    host.Settle();
    EXPECT_EQ(Pixel(0, 10), kFrameNormal);
    EXPECT_EQ(host.clicks, 0);
    // The right button shows the pressed frame but never clicks.
    SendMessageA(b, WM_RBUTTONDOWN, MK_RBUTTON, probe::Point(50, 10));
    host.Settle();
    EXPECT_EQ(Pixel(0, 10), kFramePressed);
    SendMessageA(b, WM_RBUTTONUP, 0, probe::Point(50, 10));
    EXPECT_EQ(host.clicks, 0);
    // SendMessageA is handled before it returns, so the count can be checked without Settle.
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, probe::Point(50, 10));
    SendMessageA(b, WM_LBUTTONUP, 0, probe::Point(50, 10));
    EXPECT_EQ(host.clicks, 1);
}

TEST_F(ButtonTest, DisabledButtonIgnoresRealClicks) {
    host.button.SetEnabled(false);
    host.Settle();
    RECT r;
    GetWindowRect(host.button.hwnd(), &r);
    // Real input goes through the system to the window under the cursor, placed at (50, 10) of the
    // disabled button in screen coordinates; it must neither click nor show the pressed frame.
    SetCursorPos(r.left + 50, r.top + 10);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
    host.Settle();
    EXPECT_EQ(host.clicks, 0);
    EXPECT_EQ(Pixel(0, 10), kFrameNormal);
}

}  // namespace
