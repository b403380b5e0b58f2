/*
 * Checks the polycrystal function and its diffuse background against a pair sum accumulated in
 * long double. The sample points cover the region where the closed form holds, the neighbourhood
 * of the Bragg points where the sum is taken instead, and the cut-off near q = 0. Comparisons are
 * mostly relative, since the values range from about one up to the square of the cell count.
 */
#include "ulvane/scattering/strfac/polycrystal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using ulvane::scattering::strfac::polycr_bkgr;
using ulvane::scattering::strfac::polycrystal;

// N + 2 sum_{m=1}^{N-1} (N - m) y^m cos(m q d) with y = exp(-(q d sigma)^2), term by term.
long double pair_sum(double q, double spacing, int count, double disorder) {
    // Widened before the multiplication, so that q d is not rounded to double first; m t would
    // multiply that error by up to N - 1.
    const long double t = static_cast<long double>(q) * spacing;
    const long double y = std::exp(-(t * disorder) * (t * disorder));
    long double sum = count;
    for (int m = 1; m < count; ++m) sum += 2.0L * (count - m) * std::pow(y, m) * std::cos(m * t);
    return sum;
}

// y goes from 1 without disorder towards 0 for strong disorder, which moves the result from 1/2
// towards N.
double background(double q, double spacing, int count, double disorder) {
    const double y = std::exp(-(q * spacing * disorder) * (q * spacing * disorder));
    return 2 * y / ((1 + y) * (1 + y)) + count * (1 - y) / (1 + y);
}

struct point {
    double q, spacing;
    int count;
    double disorder;
};

void expect_pair_sum(const point& p, double tolerance) {
    const long double expected = pair_sum(p.q, p.spacing, p.count, p.disorder);
    const double value = polycrystal(p.q, p.spacing, p.count, p.disorder, true);
    // Dividing by expected makes one tolerance serve both small values and Bragg peaks of order
    // N^2.
    EXPECT_LT(std::fabs(static_cast<double>((value - expected) / expected)), tolerance)
        << "q = " << p.q << ", d = " << p.spacing << ", N = " << p.count << ", sigma = " << p.disorder << ": " << value
        << " for " << static_cast<double>(expected);
}

TEST(polycrystal, gives_the_quoted_values) {
    EXPECT_NEAR(polycrystal(0.5, 1.0, 10, 0.1, true), 6.18739, 1e-5);
    EXPECT_NEAR(polycrystal(6.0, 1.0, 10, 0.1, true), 32.7104, 1e-4);
    EXPECT_NEAR(polycrystal(0.5, 1.0, 10, 0.1, false), 5.67489, 1e-5);
    for (const double q : {0.5, 6.0}) {
        expect_pair_sum({q, 1.0, 10, 0.1}, 1e-14);
        // At q = 0.5 the background is about 0.5 + 0.0125, so the full value 6.18739 becomes
        // 5.67489.
        const double expected = static_cast<double>(pair_sum(q, 1.0, 10, 0.1)) - background(q, 1.0, 10, 0.1);
        EXPECT_NEAR(polycrystal(q, 1.0, 10, 0.1, false), expected, 1e-14 * expected) << q;
    }
}

// Points on both sides of |1 - y e^{iqd}|^2 = 1, where the closed form gives way to the sum taken
// near the Bragg points. Nearer than that the closed form subtracts terms of size
// 1/|1 - y e^{iqd}|^4 and gives nothing usable: at q d = 1e-6 nothing of S, at a Bragg point with
// sigma = 0 a NaN.
TEST(polycrystal, agrees_with_the_pair_sum) {
    const double two_pi = 2 * std::numbers::pi;
    // For q = 3, d = 1, sigma = 0.1, y is about 0.914 and |1 - y e^{iqd}|^2 about 3.64, on the
    // closed-form side. For q = 1 the same expression is about 0.91, already on the side of the
    // sum. Rows with sigma = 0 keep y = 1, so the Bragg peaks stay undamped.
    for (const point& p : std::vector<point>{{3.0, 1.0, 10, 0.1},
                                             {-6.0, 1.0, 10, 0.1},
                                             {2.5, 0.7, 3, 0.05},
                                             {40.0, 2.0, 50, 0.3},
                                             {1.3, 1.0, 1, 0.2},
                                             {1.0, 1.0, 10, 0.1},
                                             {-0.5, 1.0, 10, 0.1},
                                             {0.5, 1.0, 1000, 0.01},
                                             {0.1, 1.0, 10, 0.1},
                                             {1e-3, 1.0, 10, 0.1},
                                             {1e-6, 1.0, 10, 0.1},
                                             {-1e-6, 1.0, 10, 0.1},
                                             {1e-9, 1.0, 10, 0.1},
                                             {1e-2, 1.0, 2, 0.1},
                                             {1e-5, 1.0, 1000, 0.01},
                                             {two_pi, 1.0, 10, 0.0},
                                             {-two_pi, 1.0, 10, 0.0},
                                             {two_pi, 1.0, 10, 1e-4},
                                             {two_pi + 1e-3, 1.0, 10, 1e-4},
                                             {two_pi + 0.3, 1.0, 10, 0.0},
                                             {3 * two_pi / 0.7, 0.7, 100, 0.0},
                                             {3 * two_pi / 0.7 + 0.01, 0.7, 100, 1e-3},
                                             {two_pi / 1.3 + 1e-3, 1.3, 1000, 0.0}})
        expect_pair_sum(p, 1e-13);
    // With sigma = 0 the seven cells add in phase at the first Bragg point, giving 7^2 = 49.
    EXPECT_DOUBLE_EQ(polycrystal(two_pi, 1.0, 7, 0.0, true), 49.0);
}

TEST(polycrystal, below_1e_10_is_n_squared_and_honours_the_background) {
    // Both signs of zero and of a tiny q must take the same branch.
    for (const double q : {0.0, 5e-11, -5e-11, -0.0}) {
        EXPECT_EQ(polycrystal(q, 1.0, 10, 0.1, true), 100.0) << q;
        // The background is still subtracted in this range: its limit at y = 1 is 1/2, so 100
        // becomes 99.5.
        EXPECT_DOUBLE_EQ(polycrystal(q, 1.0, 10, 0.1, false), 99.5) << q;
    }
}

TEST(polycr_bkgr, is_the_diffuse_background) {
    for (const int count : {1, 3, 10, 1000}) {
        EXPECT_DOUBLE_EQ(polycr_bkgr(0.0, 1.0, count, 0.1), 0.5) << count;
        // With sigma = 0, y = 1 at any q, so the count drops out and 1/2 remains, as at q = 0
        // above.
        EXPECT_DOUBLE_EQ(polycr_bkgr(4.0, 1.0, count, 0.0), 0.5) << count;
        for (const double q : {0.5, -2.0, 6.0})
            EXPECT_NEAR(polycr_bkgr(q, 1.0, count, 0.1), background(q, 1.0, count, 0.1),
                        1e-14 * background(q, 1.0, count, 0.1))
                << count << " " << q;
    }
    // A count of zero gives NaN, although the background formula itself would yield a finite
    // number there.
    EXPECT_TRUE(std::isnan(polycr_bkgr(0.5, 1.0, 0, 0.1)));
}

}  // namespace
