/*
 * Tests LayoutPage, which places a picture on a printer page. It takes TPrintSettings, a
 * TPrintDevice (resolution and printable pixels), the picture's pixel size and its own resolution,
 * and yields a size and position in inches, a truncated pixel rectangle and a HasRoom flag. The
 * reading and formatting of decimal text and the gamma table applied to part of a bitmap are
 * covered too.
 */
#include "print/layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

constexpr double kCm = 1 / 2.54;

TPrintSettings Defaults() {
    return TPrintSettings{};
}

// A4 portrait, 8.27 x 11.69 inches printable at 600 dpi, the default 1 cm margins, a 1200 x 800
// picture fitted: 7.48 x 4.99 inches, centred vertically.
TEST(PrintLayout, FitToPageOnA4) {
    // 4962 × 7014 pixels at 600 dpi is 8.27 × 11.69 inches. Taking 0.3937 inch off each side
    // leaves 7.48 × 10.90, and the 3:2 picture fills the width at 7.48 × 4.99.
    const TPageLayout L =
        LayoutPage(Defaults(), TPrintDevice{{600, 600}, {4962, 7014}}, {1200, 800}, {96, 96});
    ASSERT_TRUE(L.HasRoom);
    EXPECT_NEAR(L.AvailWidth, 7.48, 0.005);
    EXPECT_NEAR(L.AvailHeight, 10.90, 0.005);
    EXPECT_NEAR(L.Width, 7.48, 0.005);
    EXPECT_NEAR(L.Height, 4.99, 0.005);
    EXPECT_NEAR(L.X, 0.3937, 1e-4);
    // The spare 10.9026 − 4.9884 inches of height is split evenly above and below the picture.
    EXPECT_NEAR(L.Y, 0.3937 + (10.9026 - 4.9884) / 2, 1e-4);
    // trunc of 236.2, 2010.5, 4489.6, 2993.0
    EXPECT_EQ(L.Pixels, (TRect{236, 2010, 236 + 4489, 2010 + 2993}));
}

// "Normal" follows the picture's own (screen) resolution, whatever the printer's; it may run off.
TEST(PrintLayout, NormalUsesThePictureResolution) {
    TPrintSettings s = Defaults();
    s.Size = TPrintSizeMode::Normal;
    s.Horz = THorzPlace::Left;
    s.Vert = TVertPlace::Top;
    for (int dpi : {300, 600, 1200}) {
        const TPageLayout L =
            LayoutPage(s, TPrintDevice{{dpi, dpi}, {8 * dpi, 11 * dpi}}, {960, 480}, {96, 96});
        EXPECT_DOUBLE_EQ(L.Width, 10.0);
        EXPECT_DOUBLE_EQ(L.Height, 5.0);
        EXPECT_EQ(L.Pixels.Width(), 10 * dpi) << dpi;
        EXPECT_GT(L.Pixels.Right, 8 * dpi); // wider than the page
    }
}

TEST(PrintLayout, StretchAndSpecifiedSizes) {
    TPrintSettings s = Defaults();
    s.Top = s.Left = s.Right = s.Bottom = 1;
    // With 1-inch margins the room is 800 × 1000 pixels, starting at (100, 100).
    const TPrintDevice dev{{100, 100}, {1000, 1200}}; // 10 x 12 inches
    s.Size = TPrintSizeMode::StretchToPage;
    // Stretch fills the whole room and ignores the picture's 30 × 500 shape.
    TPageLayout L = LayoutPage(s, dev, {30, 500}, {96, 96});
    EXPECT_EQ(L.Pixels, (TRect{100, 100, 900, 1100}));
    s.Size = TPrintSizeMode::Specified;
    s.Width = 2;
    s.Height = 3;
    // 2 × 3 inches is 200 × 300 pixels, centred by default: 100 + (800 − 200)/2 = 400 and 100 +
    // (1000 − 300)/2 = 450.
    L = LayoutPage(s, dev, {30, 500}, {96, 96});
    EXPECT_EQ(L.Pixels, (TRect{400, 450, 600, 750}));
}

// The nine position buttons on a 10 x 12 inch page with 1 inch margins, a 2 x 3 inch picture.
TEST(PrintLayout, PositionGrid) {
    // Buttons are numbered row by row from the top left: the columns give left, centre and right,
    // and the rows give top, middle and bottom.
    struct Case {
        int button;
        int left, top;
    } cases[] = {{1, 100, 100}, {2, 400, 100}, {3, 700, 100}, {4, 100, 450}, {5, 400, 450},
                 {6, 700, 450}, {7, 100, 800}, {8, 400, 800}, {9, 700, 800}};
    TPrintSettings s = Defaults();
    s.Top = s.Left = s.Right = s.Bottom = 1;
    s.Size = TPrintSizeMode::Specified;
    s.Width = 2;
    s.Height = 3;
    for (const Case& c : cases) {
        s.Horz = HorzPlaceOf(c.button);
        s.Vert = VertPlaceOf(c.button);
        const TPageLayout L = LayoutPage(s, TPrintDevice{{100, 100}, {1000, 1200}}, {10, 10}, {96, 96});
        EXPECT_EQ(L.Pixels, (TRect{c.left, c.top, c.left + 200, c.top + 300})) << "button " << c.button;
    }
}

// No printable area, no resolution, margins wider than the page, or an empty picture: nothing to
// draw, and no division by zero turning into a rectangle.
TEST(PrintLayout, NoRoomDrawsNothing) {
    TPrintSettings wide = Defaults();
    wide.Left = wide.Right = 5; // 10 inches of margins on an 8 inch page
    struct Case {
        const char* name;
        TPrintSettings s;
        TPrintDevice dev;
        TExtent pic;
    } cases[] = {
        {"no area", Defaults(), {{600, 600}, {0, 0}}, {100, 100}},
        {"no resolution", Defaults(), {{0, 0}, {4800, 6600}}, {100, 100}},
        {"margins", wide, {{600, 600}, {4800, 6600}}, {100, 100}},
        {"empty picture", Defaults(), {{600, 600}, {4800, 6600}}, {0, 0}},
    };
    // Each case breaks one input, and every size mode must report no room and an empty rectangle.
    for (const Case& c : cases)
        for (TPrintSizeMode m : {TPrintSizeMode::Normal, TPrintSizeMode::FitToPage,
                                 TPrintSizeMode::StretchToPage, TPrintSizeMode::Specified}) {
            TPrintSettings s = c.s;
            s.Size = m;
            const TPageLayout L = LayoutPage(s, c.dev, c.pic, {96, 96});
            EXPECT_FALSE(L.HasRoom) << c.name;
            EXPECT_TRUE(L.Pixels.IsEmpty()) << c.name;
        }
}

// Text that is not wholly a finite number after trimming gives the default, 7. Comma or point
// serves as the decimal mark, and a sign, an exponent or a missing integer part is accepted.
TEST(PrintLayout, ReadRealAcceptsCommaAndPoint) {
    struct Case {
        const char* text;
        double want;
    } cases[] = {{"1,5", 1.5}, {"1.5", 1.5}, {" 2 ", 2},   {"+3", 3},  {"-1", -1}, {"1e1", 10},  {"", 7},
                 {"abc", 7},   {"1,5,3", 7}, {"1.5.3", 7}, {"inf", 7}, {"nan", 7}, {"1,5cm", 7}, {",5", 0.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ReadReal(c.text, 7), c.want) << "\"" << c.text << "\"";
}

// Rounding to the given number of decimals and dropping trailing zeros hides floating-point noise,
// so 0.1 + 0.2 prints as 0.3 and a tiny negative as 0, not −0.
TEST(PrintLayout, FormatRealKeepsFewDecimals) {
    EXPECT_EQ(FormatReal(1 + 0.01, 4), "1.01");
    EXPECT_EQ(FormatReal(2, 4), "2");
    EXPECT_EQ(FormatReal(0.1 + 0.2, 4), "0.3");
    EXPECT_EQ(FormatReal(-0.00001, 4), "0");
}

TEST(PrintLayout, GammaTable) {
    const auto two = GammaTable(2);
    EXPECT_EQ(two[128], 181);
    EXPECT_EQ(two[64], 128);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[255], 255);
    for (double g : {1.0, 0.0, -2.0}) {
        EXPECT_FALSE(GammaChangesColours(g));
        const auto t = GammaTable(g);
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(t[std::size_t(v)], v) << g;
    }
    const auto dark = GammaTable(0.5); // below 1 darkens: (v/255)^2
    EXPECT_EQ(dark[128], 64);

    // Pixel 0 is half transparent with red 0x80 and green 0x40, so it should come out with 181 and
    // two[0x40] = 128, and pixel 1 lies outside the 1 × 1 area.
    TBitmap32 pic(2, 1);
    pic.SetPixel(0, 0, 0x80804020u);
    pic.SetPixel(1, 0, 0xFF000000u | 0x808080u);
    ApplyGamma(pic, TRect{0, 0, 1, 1}, two);
    EXPECT_EQ(pic.Pixel(0, 0) >> 24, 0x80u); // alpha kept
    EXPECT_EQ((pic.Pixel(0, 0) >> 16) & 255, 181u);
    EXPECT_EQ((pic.Pixel(0, 0) >> 8) & 255, two[0x40]);
    EXPECT_EQ(pic.Pixel(1, 0), 0xFF808080u); // outside the area
}

} // namespace
} // namespace kv
