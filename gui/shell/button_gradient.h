// The owner-drawn button's blue gradient: row i of an enabled button is drawn in
// (v, v, 255) with v rising by 3 per row from 193 and stopping at 253.
#pragma once

#include <cstdint>

struct RowColour {
    uint8_t red, green, blue;
};

// The gradient value v of row i (0 = top row).
int ButtonGradientValue(int row);
RowColour ButtonGradientColour(int row);

// Colours of the button besides the gradient.
constexpr RowColour kButtonCaptionEnabled{0, 0, 255};
constexpr RowColour kButtonCaptionDisabled{136, 136, 136};
constexpr RowColour kButtonFrameNormal{136, 136, 136};
constexpr RowColour kButtonFramePressed{200, 200, 200};
