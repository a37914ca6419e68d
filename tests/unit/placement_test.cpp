#include "gui/toolkit/placement.h"

#include <gtest/gtest.h>

namespace {

using tk::Box;

std::string Show(const Box& b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.Width()) +
           "x" + std::to_string(b.Height());
}

TEST(Placement, AWindowStaysWhereItCanBeSeenAndDragged) {
    // One monitor's work area, the taskbar below: 1024 x 738.
    const Box work = {0, 0, 1024, 738};
    struct Row {
        const char* what;
        Box window;
        Box placed;
    };
    const Row rows[] = {
        {"in the middle", {266, 188, 757, 550}, {266, 188, 757, 550}},
        {"partly off to the right, 100 pixels of title bar seen",
         {924, 100, 1415, 462},
         {924, 100, 1415, 462}},
        {"99 pixels of title bar seen", {925, 100, 1416, 462}, {266, 188, 757, 550}},
        {"partly off to the left", {-391, 100, 100, 462}, {-391, 100, 100, 462}},
        {"title bar above the work area", {100, -1, 591, 361}, {266, 188, 757, 550}},
        {"title bar behind the taskbar", {100, 714, 591, 1076}, {266, 188, 757, 550}},
        {"lower part below the work area", {100, 700, 591, 1062}, {100, 700, 591, 1062}},
        {"on a monitor that is gone", {1500, 200, 1991, 562}, {266, 188, 757, 550}},
        {"far away", {-32000, -32000, -31509, -31638}, {266, 188, 757, 550}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Show(row.placed), Show(tk::PlaceInSight(row.window, work, 25)));
    }
}

TEST(Placement, ASecondMonitorsWorkAreaCounts) {
    const Box right = {1024, 0, 2944, 1050};
    const Box window = {1500, 200, 1991, 562};
    EXPECT_EQ(Show(window), Show(tk::PlaceInSight(window, right, 25)));
    const Box gone = {-800, 200, -309, 562};
    EXPECT_EQ(Show(Box{1738, 344, 2229, 706}), Show(tk::PlaceInSight(gone, right, 25)));
}

TEST(Placement, NarrowWindowsAndWholeDialogs) {
    const Box work = {0, 0, 1024, 738};
    // A window narrower than 100 pixels needs only its own width in sight.
    EXPECT_EQ(Show(Box{990, 10, 1020, 40}), Show(tk::PlaceInSight({990, 10, 1020, 40}, work, 25)));
    // A dialog whose strip is its whole height is moved once its bottom leaves the work area.
    EXPECT_EQ(Show(Box{367, 324, 657, 414}),
              Show(tk::PlaceInSight({100, 700, 390, 790}, work, 90)));
    // Larger than the work area: centred where it can, its top-left corner inside.
    EXPECT_EQ(Show(Box{0, 0, 1200, 900}), Show(tk::CentreIn(work, 1200, 900)));
}

}  // namespace
