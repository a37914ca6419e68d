/*
 * Pure rectangle arithmetic: PlaceInSight keeps a box where it is or falls back to CentreIn.
 */
#include "gui/toolkit/placement.h"

#include <algorithm>

namespace tk {

Box CentreIn(const Box& area, int width, int height) {
    const int left = area.left + std::max(0, (area.Width() - width) / 2);
    const int top = area.top + std::max(0, (area.Height() - height) / 2);
    return Box{left, top, left + width, top + height};
}

Box PlaceInSight(const Box& box, const Box& workArea, int strip) {
    // Example: a box at top 990, 600 high, strip 25, work-area bottom 1000 gives stripBottom 1015,
    // so it is centred.
    const int stripBottom = box.top + std::min(strip, box.Height());
    const bool stripInside = box.top >= workArea.top && stripBottom <= workArea.bottom;
    const int seen = std::min(box.right, workArea.right) - std::max(box.left, workArea.left);
    if (stripInside && seen >= std::min(kSightWidth, box.Width())) return box;
    return CentreIn(workArea, box.Width(), box.Height());
}

}  // namespace tk
