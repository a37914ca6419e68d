// Where a window goes so that the user can see it: plain rectangles in screen pixels, worked out
// without the platform.
#pragma once

namespace tk {

struct Box {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Box& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
};

// How many pixels of a window's title bar, side by side, keep it in sight.
constexpr int kSightWidth = 100;

// A window of this size centred in area; where it is larger, its top-left corner stays inside.
Box CentreIn(const Box& area, int width, int height);

// Where a window shown at box stays in sight on a monitor with that work area: where it is,
// while its top strip (the title bar, strip pixels high) lies inside the work area from top to
// bottom and at least kSightWidth pixels of it (its whole width, if narrower) side by side;
// otherwise centred in the work area.
Box PlaceInSight(const Box& box, const Box& workArea, int strip);

}  // namespace tk
