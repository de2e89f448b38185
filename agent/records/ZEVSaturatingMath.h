// 64-bit arithmetic for sample values that clamps at the ends of the range instead of
// overflowing: peers and PMI text can send any value, and one absurd counter must not
// turn into undefined behaviour or a wrapped sign.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ZEVSaturating {

constexpr long long Max = std::numeric_limits<long long>::max();
constexpr long long Min = std::numeric_limits<long long>::min();

inline long long add(long long a, long long b) {
    long long r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? Max : Min;
    return r;
}

inline long long subtract(long long a, long long b) {
    long long r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? Max : Min;
    return r;
}

inline long long multiply(long long a, long long b) {
    long long r;
    if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? Min : Max;
    return r;
}

inline long long negate(long long a) { return a == Min ? Max : -a; }

// Division truncating toward zero; the one overflowing case (Min / -1) clamps.
inline long long divide(long long a, long long b) {
    if (a == Min && b == -1) return Max;
    return a / b;
}

// A double truncated toward zero; NaN gives 0, values beyond the range clamp.
inline long long fromDouble(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return Max;
    if (d <= -9223372036854775808.0) return Min;
    return static_cast<long long>(d);
}

}  // namespace ZEVSaturating
