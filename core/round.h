#pragma once
// Rounding of exact rational values (ratios of integers, percentages, decimal constants written as
// ratios): the nearest integer, halves to the even neighbour. Binary floating point would turn a
// true half such as 150 * 7 / 100 = 10.5 into 10.500000000000002, so this works in integers.
#include <limits>

namespace kv {

// round(num / den) of the exact quotient. den = 0 gives 0; results past the long long range
// saturate.
constexpr long long RoundRatio(__int128 num, __int128 den) {
    if (den == 0) return 0;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den, r = num % den; // truncated: r takes the sign of num
    if (r < 0) {
        --q;
        r += den;
    }
    // Now num / den = q + r / den with 0 <= r < den; compare r with den - r to avoid overflow.
    if (r > den - r || (r == den - r && (q & 1) != 0)) ++q;
    constexpr long long lo = std::numeric_limits<long long>::min(),
                        hi = std::numeric_limits<long long>::max();
    return q < lo ? lo : (q > hi ? hi : static_cast<long long>(q));
}

// round(a * b / den) of the exact value.
constexpr long long RoundRatio(long long a, long long b, long long den) {
    return RoundRatio(static_cast<__int128>(a) * b, static_cast<__int128>(den));
}

// The same, as an int, for sizes and offsets that callers keep in int range.
constexpr int RoundRatioI(__int128 num, __int128 den) {
    return static_cast<int>(RoundRatio(num, den));
}
constexpr int RoundRatioI(long long a, long long b, long long den) {
    return static_cast<int>(RoundRatio(a, b, den));
}

} // namespace kv
