/*
 * Checks the button shading: row r gets 193 + 3r up to row 19 and 253 from row 20 on, and
 * ButtonGradientColour(5) uses 193 + 15 = 208 for red and green, with blue at 255.
 */
#include "gui/shell/button_gradient.h"

#include <gtest/gtest.h>

TEST(ButtonGradient, RowsRiseByThreeAndStopAt253) {
    for (int row = 0; row < 20; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(ButtonGradientValue(row), 193 + 3 * row);  // 193 ... 250 on a 20-pixel button
    }
    for (int row : {20, 21, 40, 200}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(ButtonGradientValue(row), 253);
    }
    const RowColour c = ButtonGradientColour(5);
    EXPECT_EQ(c.red, 208);
    EXPECT_EQ(c.green, 208);
    EXPECT_EQ(c.blue, 255);
}
