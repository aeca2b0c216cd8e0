/*
 * Checks that SamePixels passes on equal bitmaps and, on a mismatch, reports the count of
 * differing pixels, the first one with both values, the largest channel difference, or the two
 * sizes.
 */
#include "core/bitmap32.h"
#include "tests/support/pixel_compare.h"

#include <gtest/gtest.h>

#include <string>

using namespace kv;
using kv::test::SamePixels;

TEST(SamePixels, NamesWhatDiffers) {
    TBitmap32 a(4, 3), b(4, 3);
    a.Clear(0xFF102030u);
    b.Clear(0xFF102030u);
    EXPECT_TRUE(SamePixels(a, b));

    b.SetPixel(2, 1, 0xFF10203Au); // blue differs by 10
    b.SetPixel(0, 2, 0x80102030u); // alpha differs by 127
    const ::testing::AssertionResult r = SamePixels(a, b);
    ASSERT_FALSE(r);
    const std::string m = r.message();
    EXPECT_NE(m.find("2 of 12 pixels differ"), std::string::npos) << m;
    // (2,1) is index 1*4+2 = 6 and (0,2) is index 8, so (2,1) is first.
    EXPECT_NE(m.find("first at (2,1): 0xFF102030 vs 0xFF10203A"), std::string::npos) << m;
    // The 127 alpha gap wins over the 10 blue gap.
    EXPECT_NE(m.find("largest channel difference 127"), std::string::npos) << m;

    // Both hold 12 pixels, so only the shape tells them apart.
    const std::string size = SamePixels(a, TBitmap32(3, 4)).message();
    EXPECT_NE(size.find("sizes differ: 4x3 vs 3x4"), std::string::npos) << size;
}
