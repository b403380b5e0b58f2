// exp(z) and exp(z) − 1 of the point path against long double: e^x cos y − 1 as expm1(x) −
// 2 e^x sin²(y/2) there, whose terms carry eleven more bits than the value needs, and the zero
// imaginary part of a real argument, its sign included.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "ulvane/math/complex_exp_expm1.h"

namespace {

using c = std::complex<double>;
using long_complex = std::complex<long double>;

constexpr double eps = 2.220446049250313e-16;

long_complex exp_reference(c z) { return std::exp(long_complex(z.real(), z.imag())); }

long_complex expm1_reference(c z) {
    const long double x = z.real(), y = z.imag(), e = std::exp(x), s = std::sin(y / 2);
    return {std::expm1(x) - 2 * e * s * s, e * std::sin(y)};
}

double error(c value, long_complex expected) {
    return static_cast<double>(std::abs(long_complex(value.real(), value.imag()) - expected) / std::abs(expected));
}

TEST(complex_exp_expm1, both_parts_within_a_few_units_of_long_double) {
    // Small and large real parts on both sides of the switch at |x| = 1/2, the phases of waves
    // that barely decay (x, y near 0), cancelling parts (e^x cos y near 1), large phases.
    const std::vector<c> arguments = {{1e-300, 0.0},  {-1e-12, 3e-12}, {1e-8, -2e-8},  {-2e-8, 2e-4},
                                      {0.3, -0.4},    {0.49, 1.0},     {-0.4999, 0.7}, {0.5, 0.001},
                                      {-0.5, -2.0},   {-3.0, 2.0},     {10.0, 100.0},  {-1e-5, 1e5},
                                      {0.02, 0.2005}, {-0.01, 0.1414}, {2e-3, 1e-3},   {-300.0, 1.0}};
    for (const c z : arguments) {
        const ulvane::math::exp_expm1_t v = ulvane::math::exp_expm1(z);
        EXPECT_LE(error(v.exp, exp_reference(z)), 4 * eps) << z;
        EXPECT_LE(error(v.expm1, expm1_reference(z)), 4 * eps) << z;
    }
}

TEST(complex_exp_expm1, a_real_argument_keeps_its_zero) {
    for (const double x : {-800.0, -1.0, -0.0, 0.0, 0.25, 1.0, 700.0})
        for (const double y : {0.0, -0.0}) {
            const ulvane::math::exp_expm1_t v = ulvane::math::exp_expm1({x, y});
            EXPECT_EQ(std::signbit(v.exp.imag()), std::signbit(y)) << x;
            EXPECT_EQ(std::signbit(v.expm1.imag()), std::signbit(y)) << x;
            EXPECT_EQ(v.exp.imag(), 0.0) << x;
            EXPECT_LE(std::abs(v.exp.real() - std::exp(x)), 2 * eps * std::exp(x)) << x;
            EXPECT_LE(std::abs(v.expm1.real() - std::expm1(x)), 2 * eps * std::abs(std::expm1(x))) << x;
        }
}

}  // namespace
