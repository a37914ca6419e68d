/*
 * Checks Base64Encode and Base64Decode with the standard alphabet and "=" padding, and how the
 * decoder's capacity argument limits its input.
 */
#include "common/keyfile/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Base64, EncodesAndDecodesStrictly) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\0", 3), "//4A"},
    };
    for (const auto& [plain, text] : vectors) {
        SCOPED_TRACE(text);
        std::string out;
        ASSERT_TRUE(
            Base64Encode(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), &out));
        EXPECT_EQ(out, text);
        // 511 bytes is ample room for these short vectors.
        ASSERT_TRUE(Base64Decode(text.c_str(), 511, &out));
        EXPECT_EQ(out, plain);
    }
    // The decoded size, counted as three bytes per group, must stay below the capacity.
    std::string out;
    // 680 characters are 170 groups, or 510 bytes; 684 are 171 groups, or 513 bytes, too many for
    // 511. The padded line holds only 511 bytes but is still refused, because its last group
    // counts as three. With 1023, 1360 characters give 1020 and pass, while 1364 give 1023, which
    // is not below 1023.
    EXPECT_TRUE(Base64Decode(std::string(680, 'A').c_str(), 511, &out));
    EXPECT_EQ(out.size(), 510u);
    EXPECT_FALSE(Base64Decode(std::string(684, 'A').c_str(), 511, &out));
    EXPECT_FALSE(Base64Decode((std::string(680, 'A') + "AA==").c_str(), 511, &out));
    EXPECT_TRUE(Base64Decode(std::string(1360, 'A').c_str(), 1023, &out));
    EXPECT_FALSE(Base64Decode(std::string(1364, 'A').c_str(), 1023, &out));
}

}  // namespace
