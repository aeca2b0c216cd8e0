#pragma once
// Pixel-exact comparison of two pictures that says what differs: a size mismatch, or the first
// differing pixel with both values, how many pixels differ and the largest channel difference.
// Works for any picture with Width(), Height() and Pixel(x, y) returning TColor32 (TBitmap32,
// Bitmap24), so EXPECT_TRUE(SamePixels(a, b)) prints a useful message on failure.
#include "core/color32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kv::test {

inline const char* HexColor(TColor32 c, char (&buf)[11]) {
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(c));
    return buf;
}

template <class Picture>::testing::AssertionResult SamePixels(const Picture& a, const Picture& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return ::testing::AssertionFailure() << "sizes differ: " << a.Width() << "x" << a.Height() << " vs "
                                             << b.Width() << "x" << b.Height();
    long long differing = 0;
    int firstX = -1, firstY = -1, largest = 0;
    TColor32 firstA = 0, firstB = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const TColor32 pa = a.Pixel(x, y), pb = b.Pixel(x, y);
            if (pa == pb) continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
                firstA = pa;
                firstB = pb;
            }
            for (int sh = 0; sh < 32; sh += 8)
                largest = std::max(largest, std::abs(int((pa >> sh) & 255) - int((pb >> sh) & 255)));
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    char ba[11], bb[11];
    return ::testing::AssertionFailure()
           << differing << " of " << (long long)a.Width() * a.Height() << " pixels differ; first at ("
           << firstX << "," << firstY << "): " << HexColor(firstA, ba) << " vs " << HexColor(firstB, bb)
           << "; largest channel difference " << largest;
}

// The 24-bit working bitmaps hold three bytes per pixel, so equal pixels are equal bytes.
template <class Picture>::testing::AssertionResult SameBytes(const Picture& a, const Picture& b) {
    return SamePixels(a, b);
}

} // namespace kv::test
