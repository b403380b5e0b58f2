/*
 * Compares the lattice functions with independent references. The continuous lattices are checked
 * against a direct sum of phase factors over the cells, in long double, while the discrete ones
 * are checked against a Gaussian written out around the nearest reciprocal-lattice point.
 * Particular attention goes to q on or right beside such a point, to half-way values where the
 * nearest point switches, and to the peak area, which must not change when extra width is added.
 */
#include "ulvane/scattering/strfac/lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using ulvane::scattering::strfac::continuous_lattice_1d;
using ulvane::scattering::strfac::continuous_lattice_2d;
using ulvane::scattering::strfac::descrete_lattice1d;
using ulvane::scattering::strfac::descrete_lattice2d;
using ulvane::scattering::strfac::nearest_reciprocal_point;

constexpr double two_pi = 2 * std::numbers::pi;

// sum over the cells of exp(i q . r), cell by cell.
std::complex<long double> cell_sum(double q, double period, int count) {
    // The sum has no quotient, so it stays well defined at the reciprocal-lattice points, where
    // every term is 1 and the total is N. Long double keeps its rounding below the tolerance for
    // the double result.
    std::complex<long double> sum = 0;
    for (int m = 0; m < count; ++m) sum += std::polar(1.0L, static_cast<long double>(q) * period * m);
    return sum;
}

// std::norm returns the squared modulus, not the modulus, so a sum of 5 equal phases gives 25.
long double laue_1d(double q, double period, int count) { return std::norm(cell_sum(q, period, count)); }

// Summed over both axes together rather than as a product of two sums, so it also checks that the
// function factorises correctly.
long double laue_2d(double qx, double qy, double period_x, double period_y, int count_x, int count_y) {
    std::complex<long double> sum = 0;
    for (int m = 0; m < count_x; ++m)
        for (int n = 0; n < count_y; ++n)
            sum += std::polar(
                1.0L, static_cast<long double>(qx) * period_x * m + static_cast<long double>(qy) * period_y * n);
    return std::norm(sum);
}

// Divides by expected, which must therefore not be zero; the case of no cells is compared
// separately.
double relative_error(double value, long double expected) {
    return std::fabs(static_cast<double>((value - expected) / expected));
}

TEST(continuous_lattice_1d, gives_the_quoted_values) {
    EXPECT_DOUBLE_EQ(continuous_lattice_1d(0.0, 1.0, 5), 25.0);
    EXPECT_DOUBLE_EQ(continuous_lattice_1d(-0.0, 1.0, 5), 25.0);
    // two_pi is a rounded 2 pi, so the sines here are tiny rather than exactly zero, unlike at q =
    // 0.
    EXPECT_DOUBLE_EQ(continuous_lattice_1d(two_pi, 1.0, 5), 25.0);
    EXPECT_DOUBLE_EQ(continuous_lattice_1d(std::numbers::pi, 1.0, 5), 1.0);
}

// At a reciprocal-lattice point both sines of the quotient are rounding noise, so it is taken
// next to the point; the points below include such points for periods with no exact binary form.
TEST(continuous_lattice_1d, agrees_with_the_cell_sum) {
    struct point {
        double q, period;
        int count;
    };
    // The last two rows are the smallest counts: one cell gives 1 for any q, and no cells give 0.
    std::vector<point> points{{0.4, 1.0, 5},      {-2.2, 1.0, 5}, {1e-20, 1.0, 5}, {7.1, 0.3, 40},
                              {1000.25, 1.75, 2}, {0.05, 2.0, 1}, {3.0, 1.0, 0}};
    for (const double period : {0.3, 1.7})
        for (const int k : {1, -3, 17})
            for (const int count : {2, 5, 40}) {
                // Adds a pair for each combination: one q at the rounded lattice point, and one
                // 0.01 / (N a) beside it, an offset that shrinks as the peak narrows with N a.
                points.push_back({two_pi * k / period, period, count});
                points.push_back({two_pi * k / period + 0.01 / (count * period), period, count});
            }
    for (const point& p : points) {
        const double value = continuous_lattice_1d(p.q, p.period, p.count);
        if (p.count == 0)
            EXPECT_EQ(value, 0.0);
        else
            EXPECT_LT(relative_error(value, laue_1d(p.q, p.period, p.count)), 1e-13)
                << "q = " << p.q << ", a = " << p.period << ", N = " << p.count << ": " << value;
    }
}

TEST(continuous_lattice_2d, agrees_with_the_cell_sum) {
    struct point {
        double qx, qy, period_x, period_y;
        int count_x, count_y;
    };
    // The rows cover neither axis at a lattice point, the x axis alone, both axes, qx exactly
    // zero, and a small qy close to the origin.
    for (const point& p : std::vector<point>{{0.4, 1.1, 1.0, 2.0, 5, 3},
                                             {two_pi / 0.3, 0.7, 0.3, 1.0, 4, 6},
                                             {two_pi / 0.3, -2 * two_pi / 1.7, 0.3, 1.7, 4, 6},
                                             {0.0, 2.9, 1.0, 1.3, 7, 2},
                                             {-1.9, 0.02, 0.8, 1.5, 3, 9}}) {
        const double value = continuous_lattice_2d(p.qx, p.qy, p.period_x, p.period_y, p.count_x, p.count_y);
        EXPECT_LT(relative_error(value, laue_2d(p.qx, p.qy, p.period_x, p.period_y, p.count_x, p.count_y)), 1e-13)
            << p.qx << " " << p.qy << ": " << value;
    }
    // A single cell has no partner to interfere with, so the result is 1 at any q.
    for (const double q : {0.0, 0.3, 3.14, 100.0})
        EXPECT_DOUBLE_EQ(continuous_lattice_2d(q, 1.7 * q, 1.3, 0.4, 1, 1), 1.0) << q;
}

TEST(nearest_reciprocal_point, rounds_half_integers_up) {
    struct row {
        double q, period, expected;
    };
    // q a / (2 pi) decides: pi gives 0.5 and goes up to 2 pi, -pi gives -0.5 and goes up to 0, and
    // -4 gives -0.64 and goes to -2 pi. 3.14159 lies just below the half and stays at 0.
    for (const row& r :
         {row{0.0, 1.0, 0.0}, row{3.14159, 1.0, 0.0}, row{std::numbers::pi, 1.0, two_pi},
          row{-std::numbers::pi, 1.0, 0.0}, row{-4.0, 1.0, -two_pi}, row{std::numbers::pi / 2, 2.0, std::numbers::pi},
          row{3 * two_pi / 0.3 + 0.1, 0.3, 3 * (two_pi / 0.3)}})
        EXPECT_DOUBLE_EQ(nearest_reciprocal_point(r.q, r.period), r.expected) << r.q << " " << r.period;
}

// A N^2 (sigma0 / sigma) exp(-(q - G)^2 / (2 sigma^2)), sigma0 = 5.56 / (N a) / 2.354820045, as one
// axis of the discrete-peak lattices writes it.
double gaussian_peak(double q, double g, double period, int count, double width) {
    const double sigma0 = 5.56 / (count * period) / 2.354820045;
    // The two widths add in quadrature, and the factor sigma0 / sigma below lowers the peak by as
    // much as it widens, which keeps the area. With width = 0 that factor is 1.
    const double sigma = std::hypot(sigma0, width / 2.354820045);
    return count * count * sigma0 / sigma * std::exp(-(q - g) * (q - g) / (2 * sigma * sigma));
}

TEST(descrete_lattice1d, is_n_squared_at_the_points_without_extra_width) {
    for (const double period : {1.0, 0.3, 1.7})
        for (const int k : {0, 1, -2, 25})
            EXPECT_NEAR(descrete_lattice1d(two_pi * k / period, period, 12, 1.0, 0.0), 144.0, 144.0 * 1e-14)
                << period << " " << k;
    EXPECT_NEAR(descrete_lattice1d(-0.0, 1.0, 12, 2.5, 0.0), 2.5 * 144.0, 1e-12);
}

TEST(descrete_lattice1d, is_a_gaussian_at_the_nearest_point) {
    for (const double q : {0.05, 6.0, 6.5, -3.0, std::numbers::pi})
        for (const double width : {0.0, 0.3}) {
            const double expected = 1.7 * gaussian_peak(q, two_pi * std::floor(q / two_pi + 0.5), 1.0, 20, width);
            // The tolerance is absolute, scaled by the peak value 1.7 * 20^2 = 680, because
            // between the peaks the expected value is almost zero and a relative bound would be
            // far too strict.
            EXPECT_NEAR(descrete_lattice1d(q, 1.0, 20, 1.7, width), expected, 1e-14 * 1.7 * 400) << q << " " << width;
        }
}

TEST(descrete_lattice1d, keeps_the_area_when_broadened) {
    // Simpson's rule over G +- 8 sigma, inside the reach of the point at G = 2 pi.
    const auto area = [](double width) {
        // The widest case, 0.3, has sigma of about 0.1737, so 8 sigma is about 1.39 and fits in
        // 1.4. The range must also stay below pi, or the nearest point would change inside it.
        const double g = two_pi, half = 1.4;
        const int intervals = 2000;
        const double h = 2 * half / intervals;
        double sum = 0;
        for (int i = 0; i <= intervals; ++i) {
            // Simpson weights 1, 4, 2, ..., 4, 1 need an even number of intervals.
            const double weight = i == 0 || i == intervals ? 1 : (i % 2 == 1 ? 4 : 2);
            sum += weight * descrete_lattice1d(g - half + i * h, 1.0, 20, 1.0, width);
        }
        return sum * h / 3;
    };
    const double sigma0 = 5.56 / 20 / 2.354820045;
    // Area of a Gaussian of height N^2 = 400 and deviation sigma0, about 118.37. It does not
    // contain the width, so the three cases share it.
    const double expected = 400 * sigma0 * std::sqrt(two_pi);
    for (const double width : {0.0, 0.1, 0.3}) EXPECT_NEAR(area(width), expected, 1e-10 * expected) << width;
    const double sigma = std::hypot(sigma0, 0.3 / 2.354820045);
    // The peak itself drops from 400 to about 272 at this width.
    EXPECT_NEAR(descrete_lattice1d(two_pi, 1.0, 20, 1.0, 0.3), 400 * sigma0 / sigma, 1e-12);
}

TEST(descrete_lattice2d, is_the_product_of_the_axis_peaks) {
    struct point {
        double qx, qy;
    };
    for (const point& p : std::vector<point>{{0.0, 0.0}, {two_pi / 0.8, 2 * two_pi / 1.5}, {5.9, -4.4}, {0.2, 12.0}})
        for (const double width : {0.0, 0.25}) {
            const double gx = two_pi / 0.8 * std::floor(p.qx * 0.8 / two_pi + 0.5);
            const double gy = two_pi / 1.5 * std::floor(p.qy * 1.5 / two_pi + 0.5);
            // The y axis gets twice the width of the x axis, so exchanged widths would show up in
            // the result.
            const double expected =
                0.6 * gaussian_peak(p.qx, gx, 0.8, 10, width) * gaussian_peak(p.qy, gy, 1.5, 7, 2 * width);
            EXPECT_NEAR(descrete_lattice2d(p.qx, p.qy, 0.8, 1.5, 10, 7, 0.6, width, 2 * width), expected,
                        1e-13 * 0.6 * 100 * 49)
                << p.qx << " " << p.qy << " " << width;
        }
    EXPECT_NEAR(descrete_lattice2d(two_pi / 0.8, two_pi / 1.5, 0.8, 1.5, 10, 7, 1.0, 0.0, 0.0), 4900.0, 1e-10);
}

}  // namespace
