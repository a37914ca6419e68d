/*
 * Checks that a status code holds the kind in its low part and the result times 65536 above it,
 * that either half above 65000 makes the whole code 0, and that setting a code skips 0 halves and
 * refuses out-of-range input whole.
 */
#include "common/status/status_code.h"

#include <gtest/gtest.h>

TEST(StatusCode, MakeAndSet) {
    EXPECT_EQ(MakeStatusCode(27, 0), 27u);
    EXPECT_EQ(MakeStatusCode(200, 200), 200u + 200u * 65536u);
    EXPECT_EQ(MakeStatusCode(65001, 0), 0u);
    EXPECT_EQ(MakeStatusCode(1, 65001), 0u);
    EXPECT_EQ(MakeStatusCode(65000, 65000), 65000u + 65000u * 65536u);

    StatusCode code = 0;
    SetStatusCode(&code, 200, 200);
    EXPECT_EQ(code, MakeStatusCode(200, 200));
    SetStatusCode(&code, 0, 204);  // a 0 half stays as it was
    EXPECT_EQ(code, MakeStatusCode(200, 204));
    SetStatusCode(&code, 503, 0);
    EXPECT_EQ(code, MakeStatusCode(503, 204));
    SetStatusCode(&code, 70000, 1);  // out of range: nothing changes
    EXPECT_EQ(code, MakeStatusCode(503, 204));
}
