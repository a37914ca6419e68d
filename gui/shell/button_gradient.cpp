#include "gui/shell/button_gradient.h"

int ButtonGradientValue(int row) {
    // Start at 190 and add 3 per row while below 252: 193, 196, ..., 250, 253, 253, ...
    int v = 190;
    for (int i = 0; i <= row && v < 252; ++i) v += 3;
    return v;
}

RowColour ButtonGradientColour(int row) {
    const uint8_t v = static_cast<uint8_t>(ButtonGradientValue(row));
    return RowColour{v, v, 255};
}
