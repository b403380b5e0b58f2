// The overflow- and underflow-safe norm against a long-double sum of squares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ulvane/math/mpfit_enorm.h"

namespace {

using ulvane::math::mpfit_enorm;
constexpr double eps = std::numeric_limits<double>::epsilon();

double norm_of(const std::vector<double>& v) { return mpfit_enorm(v.size(), v.data()); }

// The norm by a running hypot in long double, whose exponent range holds every square here.
long double reference_norm(const std::vector<double>& v) {
    long double norm = 0;
    for (double x : v) norm = std::hypot(norm, static_cast<long double>(x));
    return norm;
}

TEST(mpfit_enorm, known_values) {
    EXPECT_EQ(mpfit_enorm(0, nullptr), 0.0);
    EXPECT_EQ(norm_of({0.0, 0.0, 0.0}), 0.0);
    EXPECT_EQ(norm_of({3.0, 4.0}), 5.0);
    EXPECT_EQ(norm_of({-3.0, 4.0}), 5.0);
    EXPECT_DOUBLE_EQ(norm_of({1e-20, 1e-20}), 1.414213562373095e-20);
    EXPECT_DOUBLE_EQ(norm_of({1e30, 1e30}), 1.4142135623730951e30);
    EXPECT_DOUBLE_EQ(norm_of({1e200, 1e200}), 1.4142135623730951e200);
    EXPECT_TRUE(std::isnan(norm_of({1.0, std::nan("")})));
}

// Components in each of the three ranges (below 1.3e-18, middle, above 1.8e18 / n) and their
// mixtures, each branch of the combination included.
TEST(mpfit_enorm, agrees_with_a_long_double_hypot_within_a_few_ulps) {
    std::vector<double> many;
    for (int i = 1; i <= 1000; ++i) many.push_back(std::ldexp(1.0 + i / 1000.0, (i * 37) % 1400 - 700));
    const std::vector<std::vector<double>> cases{
        {2.5},
        {1.0, 2.0, 3.0, 4.0, 5.0},
        {1e-20, 3e-20, -2e-20},
        {5e-324, 1e-310, 2e-300},
        // Squares that underflow beside a sum far above the underflow range, and just below it.
        {1e-160, 1.0, -3e-170},
        {1e-145, 2e-145},
        {1e-151, 2e-151},
        {1e30, -1e30, 3e29},
        {1e200, 1e200},
        {1e300, 1e308, -1e307},
        {1e-20, 1.0},
        {1e-19, 1e-17},
        {1e-18, 2e-18, 1e-17, 5e-18},
        {1e25, 1.0, 1e-25},
        {1e19, 2e18},
        {0.0, 1e-30, 0.0, 7.0, 0.0},
        many,
    };
    for (const std::vector<double>& v : cases) {
        const long double expected = reference_norm(v);
        const double got = norm_of(v);
        EXPECT_LE(std::fabs(static_cast<long double>(got) - expected), 4 * eps * expected)
            << "first component " << v.front() << ", " << v.size() << " components: " << got << " vs "
            << static_cast<double>(expected);
    }
}

}  // namespace
