/*
 * Checks linear and log-log interpolation in a table of arguments and values. Points inside the
 * table are compared with hand-computed results, while points outside it and tables of unequal or
 * zero length must fail with an exact message. Both functions are run against the same small table
 * for the range errors, so the expected texts are shared.
 */
#include "ulvane/core/functor/interpolate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/error_of.h"

namespace {

using ulvane::core::functor::interpolate_linear;
using ulvane::core::functor::interpolate_log_log;

// Slopes differ, 10 on [1, 2] and 20 on [2, 3], so using the wrong interval shows.
const std::vector<double> xs{1, 2, 3};
const std::vector<double> ys{10, 20, 40};

// Compared whole, so the spacing and the six decimals count too.
const std::string too_small_half = "interpolation error: x value (0.500000)is too small, xmin=1.000000";
const std::string too_large_seven = "interpolation error: x value (7.000000) is too large, xmax=3.000000";

// At 2.5 the result is 20 + 0.5 * (40 - 20) = 30.
TEST(interpolate_linear, inside_the_table_ends_included) {
    struct row {
        double x, expected;
    };
    for (const row& r : {row{1.0, 10.0}, row{1.5, 15.0}, row{2.0, 20.0}, row{2.5, 30.0}, row{3.0, 40.0}})
        EXPECT_DOUBLE_EQ(interpolate_linear(r.x, xs, ys), r.expected) << "x = " << r.x;
}

TEST(interpolate_linear, outside_the_table) {
    EXPECT_EQ(error_of([] { interpolate_linear(0.5, xs, ys); }), too_small_half);
    EXPECT_EQ(error_of([] { interpolate_linear(7.0, xs, ys); }), too_large_seven);
    EXPECT_EQ(error_of([] { interpolate_linear(3.5, xs, ys); }),
              "interpolation error: x value (3.500000) is too large, xmax=3.000000");
    // NaN is below nothing and equal to nothing: refused without reading before the table.
    EXPECT_EQ(error_of([] { interpolate_linear(std::nan(""), xs, ys); }),
              "interpolation error: x value (nan)is too small, xmin=1.000000");
}

TEST(interpolate_linear, refuses_tables_it_would_read_outside_of) {
    EXPECT_EQ(error_of([] { interpolate_linear(1.0, std::vector<double>{}, std::vector<double>{}); }),
              "interpolation error: table of 0 arguments and 0 values");
    EXPECT_EQ(error_of([] {
                  // The argument is in range, but its interval needs a third value.
                  interpolate_linear(2.5, xs, {10, 20});
              }),
              "interpolation error: table of 3 arguments and 2 values");
}

TEST(interpolate_log_log, follows_a_power_law_exactly) {
    // Each interval of this table is a power law: 1000 x^-2 on [1, 10], 10 (x / 10)^log10(0.05) on [10, 100].
    const std::vector<double> px{1, 10, 100};
    const std::vector<double> py{1000, 10, 0.5};
    // 1000 / 2^2 = 250; a straight line would give 890.
    EXPECT_NEAR(interpolate_log_log(2.0, px, py), 250.0, 1e-12);
    // Halfway in log x, the result is the geometric mean, sqrt(10 * 0.5).
    EXPECT_NEAR(interpolate_log_log(std::pow(10.0, 1.5), px, py), std::sqrt(5.0), 1e-13);
    EXPECT_EQ(interpolate_log_log(1.0, px, py), 1000.0);
    EXPECT_NEAR(interpolate_log_log(100.0, px, py), 0.5, 1e-15);
}

TEST(interpolate_log_log, shares_the_range_errors) {
    EXPECT_EQ(error_of([] { interpolate_log_log(0.5, xs, ys); }), too_small_half);
    EXPECT_EQ(error_of([] { interpolate_log_log(7.0, xs, ys); }), too_large_seven);
}

}  // namespace
