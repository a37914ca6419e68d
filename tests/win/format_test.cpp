/*
 * Checks that FormatTimeStamp writes 19 characters, with a dot at 2, a space at 10 and the current
 * local year at 6 to 9.
 */
#include "common/text/format.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

TEST(LocalTimeWin32, TimeStampHasTheFixedShape) {
    char out[32];
    ASSERT_EQ(FormatTimeStamp(out, sizeof(out)), 19u);
    SYSTEMTIME st;
    GetLocalTime(&st);
    char year[8];
    Format(year, sizeof(year), "%w", st.wYear);
    EXPECT_EQ(std::string(out + 6, 4), year);
    EXPECT_EQ(out[2], '.');
    EXPECT_EQ(out[10], ' ');
}

}  // namespace
