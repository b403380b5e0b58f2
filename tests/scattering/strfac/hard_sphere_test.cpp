#include "ulvane/scattering/strfac/hard_sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using ulvane::scattering::strfac::hard_sphere;
using ulvane::scattering::strfac::steaky_hard_sphere;

using quad = __float128;

struct sin_cos {
    quad sin, cos;
};

// Taylor series, good to quad rounding for |x| <= 12 (the largest term is below 2e4).
sin_cos quad_sin_cos(quad x) {
    sin_cos result{0, 0};
    quad term = 1;  // x^n / n!
    for (int n = 0; n < 90; ++n) {
        quad& part = n % 2 == 0 ? result.cos : result.sin;
        part += n % 4 < 2 ? term : -term;
        term *= x / (n + 1);
    }
    return result;
}

quad quad_sqrt(quad v) {
    quad r = std::sqrt(static_cast<double>(v));
    for (int i = 0; i < 3; ++i) r = (r + v / r) / 2;
    return r;
}

quad fourth_power(quad v) { return v * v * v * v; }

// The Percus-Yevick closed form S = 1 / (1 + 24 eta G(x) / x), written out in quad precision, where
// its cancellation at small x stays below 1e-20 for x >= 0.01.
quad hard_sphere_reference(quad x, quad eta) {
    const quad alpha = (1 + 2 * eta) * (1 + 2 * eta) / fourth_power(1 - eta);
    const quad beta = -6 * eta * (1 + eta / 2) * (1 + eta / 2) / fourth_power(1 - eta);
    const quad gamma = eta * alpha / 2;
    const auto [s, c] = quad_sin_cos(x);
    const quad g =
        alpha * (s - x * c) / (x * x) + beta * (2 * x * s + (2 - x * x) * c - 2) / (x * x * x) +
        gamma * (4 * ((x * x * x - 6 * x) * s + (3 * x * x - 6) * c + 6) - x * x * x * x * c) / (x * x * x * x * x);
    return 1 / (1 + 24 * eta * g / x);
}

// Baxter's adhesive hard spheres in the Percus-Yevick closed form S = 1 / (1 - C(x)).
struct baxter {
    quad lambda, alpha, beta;
};

baxter baxter_coefficients(quad eta, quad tau) {
    const quad epsilon = eta / (1 - eta) + tau;
    const quad d = epsilon * epsilon - eta * (1 + eta / 2) / (3 * (1 - eta) * (1 - eta));
    const quad lambda = (epsilon - quad_sqrt(d)) * 6 / eta;
    const quad mu = lambda * eta * (1 - eta);
    const quad alpha = (1 + 2 * eta - mu) * (1 + 2 * eta - mu) / fourth_power(1 - eta);
    const quad beta = -(3 * eta * (eta + 2) * (eta + 2) - 2 * mu * (1 + 7 * eta + eta * eta) + mu * mu * (eta + 2)) /
                      (2 * fourth_power(1 - eta));
    return {lambda, alpha, beta};
}

quad sticky_reference(quad x, quad eta, quad tau) {
    const auto [lambda, alpha, beta] = baxter_coefficients(eta, tau);
    const auto [s, c] = quad_sin_cos(x);
    const quad x2 = x * x;
    const quad p = (4 * x2 * x - 24 * x) * s - (x2 * x2 - 12 * x2 + 24) * c + 24;
    const quad core = (alpha * eta / 2) * p + beta * x2 * (2 * x * s - (x2 - 2) * c - 2) + alpha * x2 * x * (s - x * c);
    const quad le = lambda * eta;
    return 1 / (1 + 24 * eta * core / (x2 * x2 * x2) + 2 * le * le * (1 - c) / x2 - 2 * le * s / x);
}

double relative_error(double value, quad reference) {
    return std::fabs(static_cast<double>((value - reference) / reference));
}

// Around the switch between the series and the closed form at x = 2, and on both sides of it.
const std::vector<double> xs{0.01, 0.1, 0.5, 1.0, 1.5, std::nextafter(2.0, 0.0), 2.0, std::nextafter(2.0, 3.0),
                             2.5,  4.0, 7.0, 12.0};

// A radius of 0.5 makes x = 2 R q equal to q.
constexpr double unit_diameter = 0.5;

// Relative, about 45 ulps: at the larger volume fractions the terms of 1 - C cancel by a factor
// of ten and more, in the closed form as in the series.
constexpr double tolerance = 1e-14;

TEST(hard_sphere, at_q_zero_gives_the_compressibility_limit) {
    EXPECT_NEAR(hard_sphere(0.0, 3.0, 0.2), 0.2089795918, 1e-10);
    for (const double eta : {0.05, 0.2, 0.45, 0.7}) {
        const double expected = std::pow(1 - eta, 4) / ((1 + 2 * eta) * (1 + 2 * eta));
        EXPECT_NEAR(hard_sphere(0.0, 3.0, eta), expected, tolerance * expected) << "eta = " << eta;
    }
}

TEST(hard_sphere, small_x_follows_the_two_term_expansion) {
    // S = S0 + S2 x^2 + S4 x^4 + O(x^6): at x <= 1e-3 the omitted term is below 1e-18.
    for (const double eta : {0.2, 0.45})
        for (const double x : {2e-6, 1e-4, 1e-3}) {
            const double p = 1 + 2 * eta;
            const double w = std::pow(1 - eta, 4);
            const double expected = w / (p * p) +
                                    eta * w * (16 - 11 * eta + 4 * eta * eta) / (20 * std::pow(p, 4)) * x * x +
                                    eta * w *
                                        (-20 + 386 * eta - 627 * eta * eta + 494 * std::pow(eta, 3) -
                                         173 * std::pow(eta, 4) + 21 * std::pow(eta, 5)) /
                                        (700 * std::pow(p, 6)) * std::pow(x, 4);
            EXPECT_NEAR(hard_sphere(x, unit_diameter, eta), expected, tolerance * expected)
                << "eta = " << eta << ", x = " << x;
        }
    // The closed form alone gives about -8e-21 here.
    EXPECT_NEAR(hard_sphere(2e-6, unit_diameter, 0.2), 0.2089795918, 1e-10);
}

TEST(hard_sphere, agrees_with_quad_precision_across_the_series_switch) {
    for (const double eta : {0.05, 0.2, 0.45, 0.7})
        for (const double x : xs)
            EXPECT_LT(relative_error(hard_sphere(x, unit_diameter, eta), hard_sphere_reference(x, eta)), tolerance)
                << "eta = " << eta << ", x = " << x;
}

TEST(hard_sphere, is_even_in_q) {
    for (const double q : {1e-3, 1.5, 2.5, 30.0}) EXPECT_EQ(hard_sphere(-q, 1.2, 0.3), hard_sphere(q, 1.2, 0.3)) << q;
}

TEST(hard_sphere, is_one_without_spheres_and_nan_for_a_nan_operand) {
    for (const double q : {0.0, 1e-3, 1.0, 7.0}) EXPECT_DOUBLE_EQ(hard_sphere(q, 2.0, 0.0), 1.0) << q;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(hard_sphere(nan, 1.0, 0.2)));
    EXPECT_TRUE(std::isnan(hard_sphere(1.0, nan, 0.2)));
    EXPECT_TRUE(std::isnan(hard_sphere(1.0, 1.0, nan)));
}

struct sticky_case {
    double eta, tau;
};
const std::vector<sticky_case> sticky_cases{{0.1, 0.2}, {0.2, 0.5}, {0.4, 2.0}, {0.45, 0.3}};

TEST(steaky_hard_sphere, is_one_without_spheres) {
    for (const double q : {0.0, 1.0, 7.0})
        for (const double tau : {-1.0, 0.0, 0.5}) EXPECT_EQ(steaky_hard_sphere(q, 2.0, 0.0, tau), 1.0);
}

TEST(steaky_hard_sphere, at_q_zero_gives_baxters_compressibility_limit) {
    // S(0) = (1 - eta)^4 / (1 + 2 eta - mu)^2, mu = lambda eta (1 - eta), with lambda the smaller root of
    // (eta / 12) lambda^2 - (tau + eta / (1 - eta)) lambda + (1 + eta / 2) / (1 - eta)^2 = 0.
    for (const auto [eta, tau] : sticky_cases) {
        const long double a = eta / 12.0L, b = tau + eta / (1.0L - eta),
                          c = (1 + eta / 2.0L) / ((1.0L - eta) * (1.0L - eta));
        const long double lambda = 2 * c / (b + std::sqrt(b * b - 4 * a * c));
        const long double mu = lambda * eta * (1 - eta);
        const double expected =
            static_cast<double>(std::pow(1.0L - eta, 4) / ((1 + 2 * eta - mu) * (1 + 2 * eta - mu)));
        // S(x) - S(0) is of order x^2 = 1e-16 at x = 1e-8.
        for (const double x : {0.0, 1e-8})
            EXPECT_NEAR(steaky_hard_sphere(x, 0.5, eta, tau), expected, tolerance * expected)
                << eta << " " << tau << " " << x;
    }
}

TEST(steaky_hard_sphere, agrees_with_quad_precision_across_the_series_switch) {
    for (const auto [eta, tau] : sticky_cases)
        for (const double x : xs)
            EXPECT_LT(relative_error(steaky_hard_sphere(x, unit_diameter, eta, tau), sticky_reference(x, eta, tau)),
                      tolerance)
                << "eta = " << eta << ", tau = " << tau << ", x = " << x;
}

TEST(steaky_hard_sphere, keeps_its_digits_for_weak_stickiness) {
    // epsilon - sqrt(D) taken as a difference would lose up to 4e-9 of S at tau = 1e8.
    for (const double tau : {1e4, 1e8, 1e12})
        for (const double x : {0.5, 3.0, 7.0}) {
            const quad reference = sticky_reference(x, 0.2, tau);
            EXPECT_LT(relative_error(steaky_hard_sphere(x, unit_diameter, 0.2, tau), reference), tolerance)
                << tau << " " << x;
            EXPECT_NEAR(static_cast<double>(reference), hard_sphere(x, unit_diameter, 0.2), 10.0 / tau)
                << tau << " " << x;
        }
}

TEST(steaky_hard_sphere, is_nan_without_a_real_root_and_even_in_q) {
    // D = 0.0676 - 0.2 * 1.1 / 1.92 < 0.
    EXPECT_TRUE(std::isnan(steaky_hard_sphere(1.0, 1.0, 0.2, 0.01)));
    for (const double q : {1e-3, 1.5, 2.5, 30.0})
        EXPECT_EQ(steaky_hard_sphere(-q, 1.2, 0.3, 0.4), steaky_hard_sphere(q, 1.2, 0.3, 0.4)) << q;
}

}  // namespace
