/*
 * Compares the code page 1252 table, in both directions and for each of the 256 bytes, with the
 * platform's MultiByteToWideChar and WideCharToMultiByte.
 */
#include "gui/data/cp1252.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Our table against the platform's own conversion, for every byte.
TEST(Cp1252, TableMatchesThePlatform) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char in = static_cast<char>(byte);
        WCHAR wide[2] = {};
        // Every byte must map to exactly one UTF-16 unit, so wide[0] holds the whole code point.
        ASSERT_EQ(MultiByteToWideChar(1252, 0, &in, 1, wide, 2), 1);
        EXPECT_EQ(Cp1252ToCodePoint(static_cast<unsigned char>(byte)), wide[0]);

        char back[2] = {};
        BOOL usedDefault = FALSE;
        ASSERT_EQ(WideCharToMultiByte(1252, 0, wide, 1, back, 2, nullptr, &usedDefault), 1);
        unsigned char ours = 0;
        // The way back must succeed for every code point the forward table produces.
        ASSERT_TRUE(CodePointToCp1252(wide[0], &ours));
        EXPECT_EQ(ours, static_cast<unsigned char>(back[0]));
    }
}

}  // namespace
