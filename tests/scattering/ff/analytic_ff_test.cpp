#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ulvane/scattering/ff/analytic_ff.h"
#include "ulvane/scattering/ff/phase_factor.h"

namespace {

using namespace ulvane::scattering::ff;

using std::numbers::pi;

constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr long double pi_l = 3.141592653589793238462643383279502884L;

long double sinc_l(long double t) { return t == 0 ? 1.0L : std::sin(t) / t; }

// 3 (sin x − x cos x) / x³ in extended precision: its Taylor series, which converges fast
// and without cancellation for |x| <= 1.5, and the closed form beyond, where its
// cancellation costs less than 10 extended-precision ulp.
long double sphere_shape_l(long double x) {
    if (std::abs(x) > 1.5L) return 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    long double sum = 0;
    long double power = 1;      // x^2n
    long double factorial = 6;  // (2n + 3)!
    for (int n = 0; n < 40; ++n) {
        sum += (n % 2 == 0 ? 6 : -6) * (n + 1) * power / factorial;
        power *= x * x;
        factorial *= (2 * n + 4) * (2 * n + 5);
    }
    return sum;
}

// J1(x)/x by its power series in extended precision, for |x| <= 6.
long double bessel_shape_l(long double x) {
    long double sum = 0;
    long double term = 0.5L;
    for (int k = 0; k < 60; ++k) {
        sum += term;
        term *= -(x * x / 4) / ((k + 1) * (k + 2.0L));
    }
    return sum;
}

double relative_error(double actual, long double expected) {
    return static_cast<double>(std::abs((actual - expected) / expected));
}

TEST(box_ff, matches_the_product_of_sincs) {
    const double f = box_ff(0.1, 0.2, 0.3, 10, 20, 30, 0, 0, 0);
    EXPECT_NEAR(f, -568.1931718945, 5e-11);
    EXPECT_LT(relative_error(f, 6000 * sinc_l(0.5L) * sinc_l(2) * sinc_l(4.5L)), 4 * eps);
}

TEST(box_ff, volume_tiny_arguments_negative_widths_and_damping) {
    EXPECT_EQ(box_ff(0, 0, 0, 1, 2, 3, 0, 0, 0), 6.0);
    EXPECT_EQ(box_ff(2e-17, 0, 0, 1, 2, 3, 0, 0, 0), 6.0);  // qx wx / 2 = 1e-17: sinc exactly 1
    EXPECT_EQ(box_ff(0, 0, 0, -1, 2, 3, 0, 0, 0), -6.0);
    const double undamped = box_ff(0.7, -0.4, 0.2, 1, 2, 3, 0, 0, 0);
    EXPECT_NEAR(box_ff(0.7, -0.4, 0.2, 1, 2, 3, 1, 0.5, 2) / undamped,
                std::exp(-0.7 * 0.7 / 2) * std::exp(-0.16 * 0.25 / 2) * std::exp(-0.04 * 4 / 2), 4 * eps);
}

// Without widths nothing damps the box, also where a component's square overflows: the product of
// the sincs of its half products as the function rounds them, in long double.
TEST(box_ff, without_widths_is_the_product_of_sincs_where_the_squares_overflow) {
    for (const auto& [qx, qy, qz] :
         std::vector<std::array<double, 3>>{{1e154, 1e154, 0.1}, {1e300, 0.1, -0.2}, {-0.7, -2e200, -1e-300}}) {
        const long double want = 6000 * sinc_l(qx * 10 / 2) * sinc_l(qy * 20 / 2) * sinc_l(qz * 30 / 2);
        EXPECT_LT(relative_error(box_ff(qx, qy, qz, 10, 20, 30, 0, 0, 0), want), 8 * eps)
            << qx << ", " << qy << ", " << qz;
    }
}

// The block's values against the point's, in units of the point value's last place (the smallest
// subnormal below the normal range): NaN where the point's is NaN, a zero of the same sign where it
// is a zero, the same bits from a block of its own as in the whole block, over every combination of
// small, large, zero and non-finite components of either sign, then random points.
TEST(box_ff, block_values_are_the_point_values_within_a_few_ulp) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> components{0.0,   -0.0,   1e-300, 0.3,    -0.45, 1e15, -1e15,
                                         9e153, -1e154, 1e300,  -1e300, inf,   nan};
    std::vector<double> qx, qy, qz;
    for (const double x : components)
        for (const double y : components)
            for (const double z : components) {
                qx.push_back(x);
                qy.push_back(y);
                qz.push_back(z);
            }
    std::mt19937_64 random(82);
    std::uniform_real_distribution<double> component(-1.0, 1.0);
    for (int i = 0; i < 1000; ++i) {
        qx.push_back(component(random));
        qy.push_back(component(random));
        qz.push_back(component(random));
    }
    const std::size_t n = qx.size();
    for (const std::array<double, 3> widths : {std::array<double, 3>{0, 0, 0}, std::array<double, 3>{0.5, 1, 0.25}}) {
        const double sx = widths[0], sy = widths[1], sz = widths[2];
        std::vector<double> out(n);
        box_ff_block(n, qx.data(), qy.data(), qz.data(), 10, 20, 30, sx, sy, sz, out.data());
        double worst = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double point = box_ff(qx[k], qy[k], qz[k], 10, 20, 30, sx, sy, sz);
            double alone = 0;
            box_ff_block(1, &qx[k], &qy[k], &qz[k], 10, 20, 30, sx, sy, sz, &alone);
            const auto where = [&] {
                return "q = (" + std::to_string(qx[k]) + ", " + std::to_string(qy[k]) + ", " + std::to_string(qz[k]) +
                       "), widths " + std::to_string(sx) + ": " + std::to_string(out[k]) + " vs " +
                       std::to_string(point);
            };
            const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
            EXPECT_TRUE(std::isnan(out[k]) ? std::isnan(alone) : bits(out[k]) == bits(alone)) << where();
            if (std::isnan(point) || point == 0.0) {
                EXPECT_TRUE(std::isnan(point) ? std::isnan(out[k])
                                              : out[k] == 0.0 && std::signbit(out[k]) == std::signbit(point))
                    << where();
                continue;
            }
            const double error = std::abs(out[k] - point) / std::max(std::abs(point) * eps, 0x1p-1074);
            worst = std::max(worst, error);
            EXPECT_LE(error, 8) << where();
        }
        std::printf("box block, widths %g: at most %.2f units in the last place\n", sx, worst);
    }
}

TEST(sphere_ff, volume_at_zero_and_four_over_pi_at_x_pi) {
    EXPECT_EQ(sphere_ff(0, 0, 0, 2, 0), 4.1887902047863905 * 8);
    EXPECT_NEAR(sphere_ff(0, 0, pi, 1, 0), 1.2732395447, 1e-10);
    EXPECT_LT(relative_error(sphere_ff(0, pi, 0, 1, 0), 4 / pi_l), 4 * eps);
    EXPECT_LT(relative_error(sphere_ff(1e-7, 0, 0, 1, 0), 4.1887902047863905L * (1 - 0.1L * 1e-14L)), 2 * eps);
}

TEST(sphere_ff, scattering_width_damps_by_a_gaussian) {
    EXPECT_NEAR(sphere_ff(0, 2, 0, 1, 0.5) / sphere_ff(0, 2, 0, 1, 0), std::exp(-0.5), 4 * eps);
}

// The closed form cancels at small x (some 3e4 ulp at x = 1e-2); the series that takes over
// below x = 1 keeps every x, on both sides of the switch, within a few ulp.
TEST(sphere_ff, stays_within_a_few_ulp_across_the_series_switch) {
    for (const double x : {1e-9, 1e-6, 1e-4, 1e-2, 0.1, 0.5, 0.9, 1.0 - 1e-12, 1.0, 1.0 + 1e-12, 1.1, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(x);
        const double radius = 1.5;
        const double qx = 0.6 * x / radius;
        const double qz = 0.8 * x / radius;
        const double f = sphere_ff(qx, 0, qz, radius, 0);
        const long double q = std::sqrt(static_cast<long double>(qx) * qx + static_cast<long double>(qz) * qz);
        const long double expected = 4 * pi_l / 3 * radius * radius * radius * sphere_shape_l(q * radius);
        EXPECT_LT(relative_error(f, expected), 6 * eps);
    }
}

TEST(sphere_ff, negative_radius_gives_the_negated_amplitude) {
    for (const double q : {1e-3, 0.5, 5.0}) EXPECT_EQ(sphere_ff(q, 0, 0, -1.2, 0), -sphere_ff(q, 0, 0, 1.2, 0));
}

TEST(cylinder_ff, volume_at_zero_and_radial_dependence) {
    EXPECT_NEAR(cylinder_ff(0, 0, 0, 2, 3, 0, 0), pi * 4 * 3, 4 * eps * pi * 12);
    EXPECT_DOUBLE_EQ(cylinder_ff(1, 0, 0.3, 2, 3, 0.1, 0.2), cylinder_ff(0.6, 0.8, 0.3, 2, 3, 0.1, 0.2));
}

TEST(cylinder_ff, matches_the_bessel_series_on_both_sides_of_the_small_argument_branch) {
    for (const double x : {1e-8, 1e-6 * (1 - 1e-9), 1e-6 * (1 + 1e-9), 1e-3, 0.5, 2.0, 5.0}) {
        SCOPED_TRACE(x);
        const double radius = 0.8;
        const double height = 2.5;
        const double qz = 0.7;
        const double f = cylinder_ff(x / radius, 0, qz, radius, height, 0, 0);
        const long double expected = 2 * pi_l * radius * radius * height *
                                     bessel_shape_l(static_cast<long double>(x / radius) * radius) *
                                     sinc_l(static_cast<long double>(qz) * height / 2);
        EXPECT_LT(relative_error(f, expected), 16 * eps);
    }
}

TEST(cylinder_ff, damping_and_negative_radius) {
    const double undamped = cylinder_ff(0.3, 0.4, 0.2, 1, 2, 0, 0);
    EXPECT_NEAR(cylinder_ff(0.3, 0.4, 0.2, 1, 2, 2, 1) / undamped, std::exp(-0.25 * 4 / 2) * std::exp(-0.04 / 2),
                4 * eps);
    EXPECT_EQ(cylinder_ff(3, 4, 0.2, -1, 2, 0, 0), cylinder_ff(3, 4, 0.2, 1, 2, 0, 0));
}

// Without widths nothing damps the cylinder either where qz's square overflows, on both paths.
TEST(cylinder_ff, without_widths_is_undamped_where_a_square_overflows) {
    const double qx = 0.3, qy = 0.4, qz = 1e155;
    const long double want = 2 * pi_l * 2 * bessel_shape_l(0.5L) * sinc_l(qz * 2 / 2);
    EXPECT_LT(relative_error(cylinder_ff(qx, qy, qz, 1, 2, 0, 0), want), 16 * eps);
    double block = 0;
    cylinder_ff_block(1, &qx, &qy, &qz, 1, 2, 0, 0, &block);
    EXPECT_LT(relative_error(block, want), 16 * eps);
}

// J1(x) by Bessel's integral (1/π) ∫_0^π cos(τ − x sin τ) dτ with the trapezoidal rule in extended
// precision: the integrand is smooth and periodic, so the rule converges geometrically once the
// node count passes x.
long double bessel_j1_l(long double x) {
    const int n = 80 + static_cast<int>(x);
    long double sum = (1 + std::cos(pi_l - x * std::sin(pi_l))) / 2;
    for (int i = 1; i < n; ++i) {
        const long double t = pi_l * i / n;
        sum += std::cos(t - x * std::sin(t));
    }
    return sum / n;
}

// The block kernel's J1(x)/x against the integral, from 0 through the end of its table at 64 and
// past it, at random x, at the table's interval ends and near the zeros of J1, where the error is
// measured against the size of the oscillation, √(2/(πx))/x, from x = 2 on. Past the table and for NaN the
// kernel gives the point value's bits.
TEST(cylinder_ff, block_values_stay_within_a_few_ulp_of_the_bessel_integral) {
    std::vector<double> x;
    for (int k = 0; k <= 66; ++k)
        for (const double d : {-1e-13, 0.0, 1e-13, 0.25, 0.5}) x.push_back(std::max(0.0, k + d));
    for (const double zero : {3.8317059702075125, 7.0155866698156187, 10.173468135062722, 13.323691936314223,
                              61.646979027891413, 64.788676688271364}) {
        for (const double d : {-1e-9, -1e-15, 0.0, 1e-15, 1e-9}) x.push_back(zero + d);
    }
    std::mt19937_64 random(25);
    std::uniform_real_distribution<double> anywhere(0.0, 64.0);
    for (int i = 0; i < 2000; ++i) x.push_back(anywhere(random));
    x.push_back(std::numeric_limits<double>::quiet_NaN());
    const double radius = 1.25, height = 2;
    std::vector<double> qx(x.size()), qy(x.size(), 0.0), qz(x.size(), 0.0), out(x.size());
    std::transform(x.begin(), x.end(), qx.begin(), [&](double v) { return -v / radius; });
    cylinder_ff_block(x.size(), qx.data(), qy.data(), qz.data(), radius, height, 0, 0, out.data());
    const long double scale = 2 * pi_l * radius * radius * height;
    double worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The argument as the kernel rounds it, so that only the function's error is measured.
        const long double ax = std::abs(qx[i] * radius);
        if (!(ax < 64)) {
            const double point = cylinder_ff(qx[i], 0, 0, radius, height, 0, 0);
            EXPECT_TRUE(std::isnan(point) ? std::isnan(out[i]) : out[i] == point) << "x = " << x[i];
            continue;
        }
        const long double shape = ax < 6 ? bessel_shape_l(ax) : bessel_j1_l(ax) / ax;
        const long double size = std::max(std::abs(shape), ax < 2 ? 0 : std::sqrt(2 / (pi_l * ax)) / ax);
        const double error = static_cast<double>(std::abs(out[i] - scale * shape) / (scale * size) / eps);
        worst = std::max(worst, error);
        EXPECT_LE(error, 8) << "x = " << x[i] << ": " << out[i] << " vs " << static_cast<double>(scale * shape);
    }
    std::printf("J1(x)/x of the block: at most %.2f x 2^-52 of its size\n", worst);
}

TEST(phase_factor, is_exp_of_minus_i_q_dot_r) {
    EXPECT_EQ(phase_factor(1.3, -2.0, 7.0, 0, 0, 0), std::complex<double>(1.0, 0.0));
    const std::complex<double> minus_i = phase_factor(pi / 2, 0, 0, 1, 0, 0);
    EXPECT_NEAR(minus_i.real(), 0.0, eps);
    EXPECT_EQ(minus_i.imag(), -1.0);
    const std::complex<double> p = phase_factor(0.5, -0.25, 2.0, 1.0, 2.0, -0.5);
    const double a = -(0.5 - 0.5 - 1.0);
    EXPECT_NEAR(p.real(), std::cos(a), eps);
    EXPECT_NEAR(p.imag(), std::sin(a), eps);
}

}  // namespace
