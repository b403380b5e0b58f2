#pragma once

// What the block path promises beside the point path's value: the same class (NaN, an infinity,
// a signed zero or a finite number), and within 8 x 2^-52 of the point value's magnitude or of
// the smallest normal number.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace block_contract {

// NaN, +inf, -inf, +0, -0 or a finite non-zero number.
inline int value_class(double v) {
    if (std::isnan(v)) return 0;
    if (std::isinf(v)) return v > 0 ? 1 : 2;
    if (v == 0) return std::signbit(v) ? 4 : 3;
    return 5;
}

inline ::testing::AssertionResult within_contract(double value, double point) {
    const double tolerance = 8 * DBL_EPSILON * std::fmax(std::fabs(point), DBL_MIN);
    if (value_class(value) == value_class(point) && !(std::fabs(value - point) > tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << value << " vs point " << point;
}

}  // namespace block_contract
