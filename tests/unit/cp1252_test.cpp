#include "gui/data/cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, Table) {
    EXPECT_EQ(Cp1252ToCodePoint(0x41), 0x41u);
    EXPECT_EQ(Cp1252ToCodePoint(0x80), 0x20ACu);
    EXPECT_EQ(Cp1252ToCodePoint(0x81), 0x81u);
    EXPECT_EQ(Cp1252ToCodePoint(0x9F), 0x178u);
    EXPECT_EQ(Cp1252ToCodePoint(0xE4), 0xE4u);
    for (int byte = 0; byte < 256; ++byte) {
        unsigned char back = 0;
        EXPECT_TRUE(CodePointToCp1252(Cp1252ToCodePoint(static_cast<unsigned char>(byte)), &back));
        EXPECT_EQ(back, byte);
    }
    unsigned char byte = 0;
    EXPECT_FALSE(CodePointToCp1252(0x80, &byte));
    EXPECT_FALSE(CodePointToCp1252(0x3B1, &byte));
}

}  // namespace
