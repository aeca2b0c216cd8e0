/*
 * Checks RoundRatio in both its forms: a product divided by a denominator, or a single numerator
 * divided by one, rounded to the nearest integer with ties going to the even neighbour. A table
 * pins exact halves, signs on each operand and products wider than 64 bits. A brute-force
 * nearest-multiple search is compared against every small numerator and denominator. The last test
 * covers a zero denominator, saturation at the limits, and use in constant expressions.
 */
#include "core/round.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace kv;

TEST(RoundRatio, HalvesGoToTheEvenNeighbourExactly) {
    struct Case {
        // Each row expects RoundRatio(a, b, den) == r. In the 1LL << 62 rows the product a * b
        // does not fit in 64 bits, yet the rounded quotient must still be exact.
        long long a, b, den, r;
    } cases[] = {
        {150, 7, 100, 10},                  // 10.5: binary floating point gives 10.500000000000002
        {250, 1, 100, 2},                   // 2.5
        {250, 3, 100, 8},                   // 7.5
        {5500, 11, 1000, 60},               // 60.5
        {750, 82, 1000, 62},                // 61.5
        {7, -45, 10, -32},                  // -31.5
        {-7, 45, 10, -32},                  // the sign on the other factor
        {7, 45, -10, -32},                  // or on the denominator
        {-5, 1, 2, -2},                     // -2.5
        {-3, 1, 2, -2},                     // -1.5
        {-1, 1, 2, 0},                      // -0.5
        {-7, 1, 3, -2},                     // -2.33
        {-8, 1, 3, -3},                     // -2.67
        {4000000000LL, 3, 2, 6000000000LL}, // past 32 bits
        {4294967297LL, 3, 2, 6442450946LL}, // 6442450945.5 -> even
        {4294967297LL, 5, 2, 10737418242LL},
        {1LL << 62, 6, 4, 3LL << 61},                   // the product needs more than 64 bits
        {(1LL << 62) + 1, 3, 2, 6917529027641081858LL}, // ...945857.5 -> even
        {0, 5, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundRatio(c.a, c.b, c.den), c.r) << c.a << " * " << c.b << " / " << c.den;
}

TEST(RoundRatio, AgreesWithTheNearestMultipleEverywhereOnASmallRange) {
    // The nearest integer k minimises |num - k den|; a tie goes to the even k.
    for (long long den = -13; den <= 13; ++den) {
        // A zero denominator is left to ZeroDenominatorAndSaturation, which pins its result.
        if (den == 0) continue;
        for (long long num = -400; num <= 400; ++num) {
            long long best = 0;
            long long bestDist = LLONG_MAX;
            // k runs over -401..401 so the nearest integers of any num/den stay inside the search.
            // Here |num| <= 400 and |den| >= 1.
            for (long long k = -401; k <= 401; ++k) {
                const long long d = std::llabs(num - k * den);
                // Scanning k upward, a strictly smaller distance wins, and on an equal distance
                // only an even k takes over. Two candidates tie only at an exact half, and of two
                // neighbours exactly one is even. Example: num 5, den 2; k = 2 and k = 3 both give
                // distance 1, so 2 is kept.
                if (d < bestDist || (d == bestDist && k % 2 == 0)) {
                    best = k;
                    bestDist = d;
                }
            }
            ASSERT_EQ(RoundRatio(num, den), best) << num << " / " << den;
        }
    }
}

TEST(RoundRatio, ZeroDenominatorAndSaturation) {
    // A zero denominator yields 0 instead of failing.
    EXPECT_EQ(RoundRatio(5, 0), 0);
    // 4 * LLONG_MAX overflows, so the result clamps to the limit of its own sign.
    EXPECT_EQ(RoundRatio(LLONG_MAX, 4, 1), LLONG_MAX);
    EXPECT_EQ(RoundRatio(LLONG_MIN, 4, 1), LLONG_MIN);
    // Both forms must work at compile time. 10.5 rounds to 10, -10.5 to -10, and 23 * 1 / 2 = 11.5
    // to 12.
    static_assert(RoundRatio(21, 2) == 10 && RoundRatio(-21, 2) == -10 && RoundRatioI(23, 1, 2) == 12);
}
