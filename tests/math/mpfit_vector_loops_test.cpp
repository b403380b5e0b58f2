// The vectorised loops of the fitting path against plain scalar loops, at lengths that end inside
// a group of eight and on one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ulvane/math/mpfit_vector_loops.h"

namespace {

namespace op = ulvane::math;
constexpr double eps = std::numeric_limits<double>::epsilon();
// Lengths around one and two groups of eight, and 1001 = 125 * 8 + 1, which leaves a single
// element over after many full groups.
const std::vector<std::size_t> lengths{0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 1001};

// Repeatable values of both signs, with magnitudes up to 5, so that sums of products cancel in
// part and depend on the order of addition.
std::vector<double> values(std::size_t n, double phase) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::sin(phase + 0.7 * static_cast<double>(i)) * (1.0 + i % 5);
    return v;
}

long double long_sum_of_squares(const std::vector<double>& v) {
    long double sum = 0;
    // The cast comes before the product, so the square itself is formed in long double and not
    // rounded to double first.
    for (double x : v) sum += static_cast<long double>(x) * x;
    return sum;
}

// Errors of every kind: positive, zero and negative ones, the last two not divided by.
TEST(mpfit_vector_loops, weighted_differences_are_the_scalar_ones_and_bring_their_sum_of_squares) {
    for (const std::size_t n : lengths)
        for (const bool weigh : {true, false}) {
            SCOPED_TRACE(testing::Message() << n << " residuals, weigh " << weigh);
            const std::vector<double> d = values(n, 0.0), m = values(n, 1.0);
            std::vector<double> sigma = values(n, 2.0), r(n);
            // Every third error is set to zero; the sine leaves others negative. The first three
            // are 0, about 0.85 and about -0.77, so with weighing on their factors are 1, 1 / 0.85
            // and 1.
            for (std::size_t i = 0; i < n; i += 3) sigma[i] = 0.0;
            const double s = 1.5;
            const op::mpfit_square_sum sums =
                op::mpfit_weighted_differences(n, d.data(), m.data(), sigma.data(), s, weigh, r.data());
            for (std::size_t i = 0; i < n; ++i) {
                // Compared for equality, so the reference must round as the loop does: multiply by
                // the reciprocal instead of dividing, and apply the scale last.
                const double f = weigh && sigma[i] > 0 ? 1.0 / sigma[i] : 1.0;
                ASSERT_EQ(r[i], (d[i] - m[i]) * f * s) << i;
            }
            // The sum gathered while the residuals are formed must equal a separate pass over them
            // to the last bit, so both have to add in the same order.
            const op::mpfit_square_sum again = op::mpfit_sum_of_squares(n, r.data());
            EXPECT_EQ(sums.sum, again.sum);
            EXPECT_EQ(sums.largest, again.largest);
            const long double expected = long_sum_of_squares(r);
            EXPECT_LE(std::fabs(static_cast<long double>(sums.sum) - expected), 4 * eps * expected);
            double largest = 0.0;
            for (double x : r) largest = std::max(largest, x * x);
            EXPECT_EQ(sums.largest, largest);
        }
}

TEST(mpfit_vector_loops, dot_products_and_finiteness) {
    for (const std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::vector<double> a = values(n, 0.3), b = values(n, 1.9);
        long double expected = 0, size = 0;
        for (std::size_t i = 0; i < n; ++i) {
            expected += static_cast<long double>(a[i]) * b[i];
            // The error is measured against the sum of |a b|, not against the dot product, which
            // cancellation can make far smaller than its terms.
            size += std::fabs(static_cast<long double>(a[i]) * b[i]);
        }
        EXPECT_LE(std::fabs(static_cast<long double>(op::mpfit_dot(n, a.data(), b.data())) - expected), 4 * eps * size);
        EXPECT_TRUE(op::mpfit_all_finite(n, a.data()));
        for (const double bad :
             {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("")})
            for (std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
                // For n = 0 the position n - 1 wraps around to a huge index, so this must come
                // before v is written. For n = 9 the positions are 0, 4 and 8, the last one past
                // the full group.
                if (n == 0) continue;
                std::vector<double> v = a;
                v[at] = bad;
                EXPECT_FALSE(op::mpfit_all_finite(n, v.data())) << bad << " at " << at;
            }
    }
}

}  // namespace
