// Block evaluation against the point path: every node family that computes whole blocks, at
// random, special and threshold arguments, and the vector functions' independence of where an
// element sits in its array.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/functor/block_contract.h"
#include "core/functor/node_test_support.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/functor/special_nodes.h"
#include "ulvane/core/functor/vector_math.h"

namespace {

using namespace node_test_support;
using ulvane::core::array_t;
namespace vm = fn::vector_math;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double tolerance = 8 * 0x1p-52;

// Within the contract of the block path.
::testing::AssertionResult agrees(double block, double point) { return block_contract::within_contract(block, point); }

::testing::AssertionResult agrees(complex block, complex point) {
    const bool nans = std::isnan(point.real()) || std::isnan(point.imag());
    if (nans ? (std::isnan(block.real()) || std::isnan(block.imag()))
             : (block == point || std::abs(block - point) <= tolerance * std::abs(point)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "block " << block << " vs point " << point;
}

// Random arguments of magnitudes from 1e-3 to 1e3 and both signs, then the special ones, then
// those either side of the sinc switch at 2^-52. 1001 in all, not a multiple of the block.
std::vector<double> arguments() {
    std::mt19937_64 random(25);
    std::uniform_real_distribution<double> exponent(-3, 3);
    std::vector<double> x;
    while (x.size() < 960) x.push_back((x.size() % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
    for (double v :
         {0.0, -0.0, inf, -inf, nan, 1e-300, -1e-300, 1e15, -1e15, 0.5, 1.0, -1.0, 2.0, 30.0, 700.0, -745.0, 710.0})
        x.push_back(v);
    for (double t :
         {0x1p-52, std::nextafter(0x1p-52, 1.0), std::nextafter(0x1p-52, 0.0), 1e-15, 1e-6, std::nextafter(1e-6, 0.0)})
        for (double sign : {1.0, -1.0}) x.push_back(sign * t);
    while (x.size() < 1001) x.push_back(0.25 * static_cast<double>(x.size() - 990));
    return x;
}

// Points of as many coordinates as f has variables (none: one ignored value a point).
template <class T>
void expect_block_agrees_with_points(ulvane::core::functor_t<T> f, const std::vector<std::vector<double>>& points,
                                     const std::string& kind) {
    const std::size_t n = f.get_variables().size();
    std::vector<double> coordinates;
    for (const auto& point : points)
        coordinates.insert(coordinates.end(), point.begin(), point.begin() + static_cast<std::ptrdiff_t>(n ? n : 1));
    array_t<T> out(points.size());
    f.getp()->set_num_threads(1);
    f.getp()->evaluate_array(array_t<double>::make_from_vector(coordinates), out, false);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::vector<double> arguments(points[k].begin(), points[k].begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_TRUE(agrees(out[k], f.getp()->evaluate_with(arguments))) << kind << " at " << points[k][0];
    }
}

// (x, y) over the arguments, y running backwards.
std::vector<std::vector<double>> points() {
    const std::vector<double> a = arguments();
    std::vector<std::vector<double>> xy;
    for (std::size_t k = 0; k < a.size(); ++k) xy.push_back({a[k], a[a.size() - 1 - k]});
    return xy;
}

TEST(block_evaluation, the_real_node_families_agree_with_the_point_path) {
    const variable_t x("x");
    const P half = P::make_from_value(0.5);
    const std::vector<std::pair<std::string, R>> rows = {
#define ROW(kind) {#kind, node<fn::kind##_functor_h<R, R>>(identity(x))},
        ROW(abs) ROW(sin) ROW(cos) ROW(tan) ROW(sinh) ROW(cosh) ROW(tanh) ROW(exp) ROW(log) ROW(log10) ROW(sqrt)
            ROW(acos) ROW(acosh) ROW(asin) ROW(asinh) ROW(atan) ROW(atanh) ROW(log2) ROW(arg) ROW(imag) ROW(real)
                ROW(norm) ROW(erf) ROW(erfc) ROW(sinc) ROW(j1_over_x) ROW(unary_minus) ROW(unary_plus)
#undef ROW
                    {"plus", node<fn::plus_functor_h<R, R, R>>(identity(x), constant(2.5))},
        {"minus", node<fn::minus_functor_h<R, P, R>>(half, identity(x))},
        {"multiply", node<fn::multiply_functor_h<R, R, P>>(identity(x), half)},
        {"divide", node<fn::divide_functor_h<R, R, R>>(constant(1.0), identity(x))},
        {"power", node<fn::power_functor_h<R, R, P>>(identity(x), half)},
        {"atan2", node<fn::atan2_functor_h<R, R>>(identity(x), constant(-0.5))},
        {"gamma_p", node<fn::gamma_p_functor_h<R, R>>(node<fn::abs_functor_h<R, R>>(identity(x)), constant(1.5))},
        {"parameter", of_parameter(half)},
        {"sin of a sum", node<fn::sin_functor_h<R, R>>(node<fn::plus_functor_h<R, R, P>>(identity(x), half))},
    };
    for (const auto& [kind, f] : rows) expect_block_agrees_with_points(f, points(), kind);
}

TEST(block_evaluation, the_complex_node_families_agree_with_the_point_path) {
    const variable_t x("x"), y("y");
    const C z = complex_pair("z", x, y);
    const std::vector<std::pair<std::string, C>> rows = {
        {"sin", node<fn::sin_functor_h<C, C>>(z)},
        {"exp", node<fn::exp_functor_h<C, C>>(z)},
        {"multiply", node<fn::multiply_functor_h<C, C, C>>(z, node<fn::cos_functor_h<C, C>>(z))},
        {"divide", node<fn::divide_functor_h<C, R, C>>(identity(x), z)},
        {"conj", node<fn::conj_functor_h<C, R>>(identity(y))},
        {"constant", constant(complex(1, -2))},
    };
    for (const auto& [kind, f] : rows) expect_block_agrees_with_points(f, points(), kind);
}

// A point's value does not depend on its neighbours or the length: each element alone, and the
// whole array at once, give the same bits.
TEST(block_evaluation, a_vector_function_gives_each_element_the_same_bits_wherever_it_sits) {
    const std::vector<double> x = arguments();
    using unary = void (*)(std::size_t, const double*, double*);
    for (const auto& [name, f] : std::vector<std::pair<std::string, unary>>{
             {"sin", vm::sin}, {"exp", vm::exp}, {"log", vm::log}, {"erfc", vm::erfc}, {"sinc", vm::sinc}}) {
        std::vector<double> all(x.size());
        f(x.size(), x.data(), all.data());
        for (std::size_t k = 0; k < x.size(); ++k) {
            double one;
            f(1, &x[k], &one);
            EXPECT_TRUE(std::isnan(one) ? std::isnan(all[k]) : one == all[k]) << name << " at " << x[k];
        }
    }
    std::vector<double> s(x.size()), c(x.size());
    vm::sincos(x.size(), x.data(), s.data(), c.data());
    for (std::size_t k = 0; k < x.size(); k += 7) {
        double s1, c1;
        vm::sincos(1, &x[k], &s1, &c1);
        EXPECT_TRUE(std::isnan(s1) ? std::isnan(s[k]) : s1 == s[k]) << x[k];
        EXPECT_TRUE(std::isnan(c1) ? std::isnan(c[k]) : c1 == c[k]) << x[k];
    }
}

// Where SLEEF's own functions overflow early (exp up to ln(DBL_MAX), asinh and acosh beyond
// sqrt(DBL_MAX)) or reduce a lane by its neighbours' method (cos and tan beside 1e15, 1e300 or
// NaN): through the nodes, each argument alone meets the point path, and beside neighbours of
// every magnitude class, in every place of an array, gives the bits it has alone.
TEST(block_evaluation, edge_arguments_meet_the_point_path_beside_any_neighbours) {
    const variable_t x("x");
    const R exp = node<fn::exp_functor_h<R, R>>(identity(x));
    const R asinh = node<fn::asinh_functor_h<R, R>>(identity(x));
    const R acosh = node<fn::acosh_functor_h<R, R>>(identity(x));
    const R cos = node<fn::cos_functor_h<R, R>>(identity(x));
    const R tan = node<fn::tan_functor_h<R, R>>(identity(x));
    struct {
        R f;
        double x, point;
    } cases[] = {
        {exp, 709.7827128, 1.797692966986577e308},
        {exp, std::log(DBL_MAX), std::exp(std::log(DBL_MAX))},
        {exp, std::nextafter(std::log(DBL_MAX), inf), inf},
        {asinh, 1e300, 691.46867507877357},
        {asinh, -1e300, -691.46867507877357},
        {asinh, DBL_MAX, std::asinh(DBL_MAX)},
        {acosh, 1e300, std::acosh(1e300)},
        {acosh, -1e300, nan},
        {cos, 6.4133626968177324e-08, 0.99999999999999789},
        {tan, -18.104191162145391, 0.92297558864656593},
    };
    const auto block_values = [](R f, const std::vector<double>& points) {
        array_t<double> out(points.size());
        f.getp()->set_num_threads(1);
        f.getp()->evaluate_array(array_t<double>::make_from_vector(points), out, false);
        return out;
    };
    for (auto& c : cases) {
        const std::string where = c.f.getp()->get_formula() + " at " + std::to_string(c.x);
        const double point = c.f.getp()->evaluate_with({c.x});
        EXPECT_TRUE(agrees(point, c.point)) << where;
        const double alone = block_values(c.f, {c.x})[0];
        EXPECT_TRUE(agrees(alone, point)) << where;
        for (const double neighbour : {0.0, 5e-324, 1.0, 1e15, 1e300, -1e300, inf, nan}) {
            for (std::size_t k = 0; k < 17; k += 4) {
                std::vector<double> points(17, neighbour);
                points[k] = c.x;
                const double beside = block_values(c.f, points)[k];
                EXPECT_EQ(std::memcmp(&beside, &alone, sizeof alone), 0)
                    << where << " beside " << neighbour << " in place " << k << ": " << beside << " vs " << alone;
            }
        }
    }
}

// Complex arguments: the real arguments paired with the imaginary ones in reverse, then the
// zeros of both signs on both axes, the negative real axis from either side, infinities, and
// small ones and ones near 2πi, where exp(z) − 1 is small.
std::vector<complex> complex_arguments() {
    const std::vector<double> a = arguments();
    std::vector<complex> z;
    for (std::size_t k = 0; k < 960; ++k) z.emplace_back(a[k] * 1e-2, a[959 - k]);
    for (double re : {0.0, -0.0, -4.0, 4.0, -1e-300, 1e-300, 1e300, -1e300})
        for (double im : {0.0, -0.0}) z.emplace_back(re, im);
    for (complex w : {complex(-4.0, 1e-300), complex(1e-320, 1e-320), complex(-1e-310, 3e-320), complex(inf, 1.0),
                      complex(-inf, 1.0), complex(1.0, inf), complex(-1.0, -inf), complex(3.0, nan)})
        z.push_back(w);
    for (complex w : {complex(1e-9, 2e-9), complex(-3e-7, 1e-12), complex(1e-17, 0.0), complex(0.0, -1e-10),
                      complex(0.4999, 0.1), complex(-0.5, 3.0), complex(1e-9, 6.283185307179586),
                      complex(-1e-12, 12.566370614359172), complex(2e-3, -1e-3)})
        z.push_back(w);
    return z;
}

// exp(z) − 1 in long double, as expm1(x) cos y − 2 sin²(y/2) + i e^x sin y; a zero y is the
// imaginary part.
complex expm1_reference(complex z) {
    const long double x = z.real(), y = z.imag(), half = std::sin(y / 2);
    const long double re = std::expm1(x) * std::cos(y) - 2 * half * half;
    return {static_cast<double>(re), y == 0 ? z.imag() : static_cast<double>(std::exp(x) * std::sin(y))};
}

// The complex vector functions against std::complex (exp(z) − 1 against the long double form):
// within 8 x 2^-52 of the magnitude, on the principal branch of the square root with a zero's
// sign, each element the same bits alone and within the whole array.
TEST(block_evaluation, complex_exp_sqrt_and_quotients_agree_with_std_complex) {
    const std::vector<complex> z = complex_arguments();
    const std::size_t n = z.size();
    std::vector<double> x(n), y(n);
    for (std::size_t k = 0; k < n; ++k) {
        x[k] = z[k].real();
        y[k] = z[k].imag();
    }
    using complex_fn = std::function<void(std::size_t, const double*, const double*, double*, double*)>;
    const std::vector<complex> w(z.rbegin(), z.rend());
    std::vector<double> u(n), v(n);
    for (std::size_t k = 0; k < n; ++k) {
        u[k] = w[k].real();
        v[k] = w[k].imag();
    }
    struct row {
        const char* name;
        complex_fn f;
        std::function<complex(complex, complex)> expected;
        bool finite_only;
    };
    const row rows[] = {
        {"exp", vm::complex_exp, [](complex a, complex) { return std::exp(a); }, true},
        {"exp of exp_expm1",
         [](std::size_t m, const double* re, const double* im, double* out_re, double* out_im) {
             std::vector<double> other_re(m), other_im(m);
             vm::complex_exp_expm1(m, re, im, out_re, out_im, other_re.data(), other_im.data());
         },
         [](complex a, complex) { return std::exp(a); }, true},
        {"expm1 of exp_expm1",
         [](std::size_t m, const double* re, const double* im, double* out_re, double* out_im) {
             std::vector<double> other_re(m), other_im(m);
             vm::complex_exp_expm1(m, re, im, other_re.data(), other_im.data(), out_re, out_im);
         },
         [](complex a, complex) { return expm1_reference(a); }, true},
        {"sqrt", vm::complex_sqrt, [](complex a, complex) { return std::sqrt(a); }, false},
        {"divide",
         [&](std::size_t m, const double* re, const double* im, double* out_re, double* out_im) {
             vm::complex_divide(m, re, im, u.data() + (re - x.data()), v.data() + (re - x.data()), out_re, out_im);
         },
         [](complex a, complex b) { return a / b; }, true},
    };
    for (const row& r : rows) {
        std::vector<double> re(n), im(n);
        r.f(n, x.data(), y.data(), re.data(), im.data());
        for (std::size_t k = 0; k < n; ++k) {
            const complex expected = r.expected(z[k], w[k]);
            const complex value(re[k], im[k]);
            const bool finite = std::isfinite(std::abs(expected)) && std::isfinite(std::abs(z[k])) &&
                                std::isfinite(std::abs(w[k])) && expected != complex(0.0);
            if (finite || !r.finite_only) {
                EXPECT_TRUE(agrees(value, expected)) << r.name << " at " << z[k];
            }
            if (expected.real() == 0.0 || expected.imag() == 0.0) {
                EXPECT_TRUE(std::signbit(value.imag()) == std::signbit(expected.imag()) || !finite)
                    << r.name << " at " << z[k] << ": " << value;
            }
            double one_re, one_im;
            r.f(1, &x[k], &y[k], &one_re, &one_im);
            EXPECT_TRUE((std::isnan(one_re) ? std::isnan(re[k]) : one_re == re[k]) &&
                        (std::isnan(one_im) ? std::isnan(im[k]) : one_im == im[k]))
                << r.name << " at " << z[k];
        }
    }
}

// The zero phases of particles at the origin: exact values, the sign of a zero kept.
TEST(block_evaluation, sine_and_cosine_of_zeros_are_exact) {
    const std::vector<double> x = {0.0, -0.0, 0.0, -0.0, 0.0};
    for (std::size_t n : {x.size(), std::size_t{1}}) {
        std::vector<double> s(n), c(n);
        vm::sincos(n, x.data(), s.data(), c.data());
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_EQ(std::signbit(s[k]), std::signbit(x[k]));
            EXPECT_EQ(s[k], 0.0);
            EXPECT_EQ(c[k], 1.0);
        }
    }
    double mixed[2] = {-0.0, 1.0}, s[2], c[2];
    vm::sincos(2, mixed, s, c);
    EXPECT_TRUE(std::signbit(s[0]) && c[0] == 1.0 && s[1] == std::sin(1.0) && c[1] == std::cos(1.0))
        << s[0] << " " << c[0] << " " << s[1] << " " << c[1];
    EXPECT_NE(std::string(vm::instruction_set()), "");
}

}  // namespace
