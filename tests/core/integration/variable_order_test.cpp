// The order in which a node lists its variables is the order in which it reads a point's
// coordinates, for the nodes that visit a variable of their own ahead of their list: the
// convolutions at a variable point and the derivatives with respect to a variable. With the
// variables T and x, the first visited (x) is not the first by name (T).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/integration/convol_fixture.h"
#include "ulvane/core/derivative/numderivh_h.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace convol_fixture;
namespace dv = ulvane::core::derivative;
using ulvane::core::array_t;
constexpr double pi = std::numbers::pi;

// The integral of exp(-(x - t)^2) over t in [a, b]: a box of width b - a convolved with a Gaussian.
double gaussian_over_box(double x, double a, double b) {
    return std::sqrt(pi) / 2.0 * (std::erf(x - a) - std::erf(x - b));
}

// exp(-t^2) convolved with itself over the whole line.
double gaussian_with_gaussian(double x) { return std::sqrt(pi / 2.0) * std::exp(-x * x / 2.0); }

template <class Node, class E>
E derivative(const E& expression, const variable_t& x) {
    using bool_setting = ulvane::core::entities::setting_h<setting_t, bool>;
    using double_setting = ulvane::core::entities::setting_h<setting_t, double>;
    return E(std::make_unique<Node>(expression, x,
                                    setting_t(std::make_unique<bool_setting>("estimate", false, "", false)),
                                    setting_t(std::make_unique<double_setting>("max error", 0.0, "", false))));
}

// T x^3 + x^2 and its first three derivatives in x.
R cubic(const variable_t& T, const variable_t& x) {
    return identity(T) * identity(x) * identity(x) * identity(x) + identity(x) * identity(x);
}
double cubic_derivative(int order, double T, double x) {
    if (order == 1) return 3.0 * T * x * x + 2.0 * x;
    if (order == 2) return 6.0 * T * x + 2.0;
    return 6.0 * T;
}

const complex weight(1.0, 2.0);

template <class H>
struct order_case {
    const char* name;
    std::function<H(const variable_t& T, const variable_t& x)> build;
    std::function<complex(double T, double x)> closed_form;
    double tolerance;
};

R gaussian(const variable_t& t) { return exp(constant(-1.0) * identity(t) * identity(t)); }
C complex_gaussian(const variable_t& t) { return constant(complex(1.0, 0.0)) * gaussian(t); }

// f convolved with the Gaussian at x, over [-1, 1] or the whole line.
template <class Node>
auto with_gaussian(const typename Node::first_type& f, const variable_t& t, const variable_t& x) {
    if constexpr (std::is_same_v<typename Node::first_type, C>)
        return convolution<Node>(f, complex_gaussian(t), t, x, -1.0, 1.0, tolerances(1e-13, 1e-13));
    else
        return convolution<Node>(f, gaussian(t), t, x, -1.0, 1.0, tolerances(1e-13, 1e-13));
}

const variable_t t("t");

std::vector<order_case<R>> real_cases() {
    return {
        {"convol_f_f_v_p: T times a box, with a Gaussian",
         [](const variable_t& T, const variable_t& x) {
             return with_gaussian<in::convol_f_f_v_p_h<21>>(identity(T), t, x);
         },
         [](double T, double x) { return complex(T * gaussian_over_box(x, -1.0, 1.0)); }, 1e-12},
        {"convol_f_f_v_f: a box of half-width T, with a Gaussian",
         [](const variable_t& T, const variable_t& x) {
             const settings_t s = tolerances(1e-13, 1e-13);
             return wrap<in::convol_f_f_v_f_h<15>>(constant(1.0), gaussian(t), t, x, constant(-1.0) * identity(T),
                                                   identity(T), s.epsabs, s.epsrel, s.maxiter);
         },
         [](double T, double x) { return complex(gaussian_over_box(x, -T, T)); }, 1e-12},
        {"convol_inf_f_f_v: T times a Gaussian, with a Gaussian",
         [](const variable_t& T, const variable_t& x) {
             return with_gaussian<in::convol_inf_f_f_v_h<15>>(identity(T) * gaussian(t), t, x);
         },
         [](double T, double x) { return complex(T * gaussian_with_gaussian(x)); }, 1e-11},
        {"numderiv_fv order 1",
         [](const variable_t& T, const variable_t& x) { return derivative<dv::numderiv_fv_h<1>>(cubic(T, x), x); },
         [](double T, double x) { return complex(cubic_derivative(1, T, x)); }, 1e-6},
        {"numderiv_fv order 2",
         [](const variable_t& T, const variable_t& x) { return derivative<dv::numderiv_fv_h<2>>(cubic(T, x), x); },
         [](double T, double x) { return complex(cubic_derivative(2, T, x)); }, 1e-7},
        {"numderiv_fv order 3",
         [](const variable_t& T, const variable_t& x) { return derivative<dv::numderiv_fv_h<3>>(cubic(T, x), x); },
         [](double T, double x) { return complex(cubic_derivative(3, T, x)); }, 1e-4},
    };
}

std::vector<order_case<C>> complex_cases() {
    return {
        {"convol_cf_cf_v_p: (1 + 2i) T times a box, with a Gaussian",
         [](const variable_t& T, const variable_t& x) {
             return with_gaussian<in::convol_cf_cf_v_p_h>(constant(weight) * identity(T), t, x);
         },
         [](double T, double x) { return weight * T * gaussian_over_box(x, -1.0, 1.0); }, 1e-12},
        {"convol_inf_cf_cf_v: (1 + 2i) T times a Gaussian, with a Gaussian",
         [](const variable_t& T, const variable_t& x) {
             return with_gaussian<in::convol_inf_cf_cf_v_h>(constant(weight) * identity(T) * gaussian(t), t, x);
         },
         [](double T, double x) { return weight * T * gaussian_with_gaussian(x); }, 1e-11},
        {"numderiv_fv_cplx order 1",
         [](const variable_t& T, const variable_t& x) {
             return derivative<dv::numderiv_fv_cplx_h<1>>(constant(weight) * cubic(T, x), x);
         },
         [](double T, double x) { return weight * cubic_derivative(1, T, x); }, 1e-6},
        {"numderiv_fv_cplx order 2",
         [](const variable_t& T, const variable_t& x) {
             return derivative<dv::numderiv_fv_cplx_h<2>>(constant(weight) * cubic(T, x), x);
         },
         [](double T, double x) { return weight * cubic_derivative(2, T, x); }, 1e-7},
        {"numderiv_fv_cplx order 3",
         [](const variable_t& T, const variable_t& x) {
             return derivative<dv::numderiv_fv_cplx_h<3>>(constant(weight) * cubic(T, x), x);
         },
         [](double T, double x) { return weight * cubic_derivative(3, T, x); }, 1e-4},
    };
}

// Point k: T in [0.5, 2], x in [-1.5, 1.5); enough points for the pool at four threads.
constexpr std::size_t points = 2000;
double T_at(std::size_t k) { return 0.5 + 0.25 * static_cast<double>(k % 7); }
double x_at(std::size_t k) { return -1.5 + 0.0015 * static_cast<double>(k); }

template <class H>
void expect_one_order(const order_case<H>& c) {
    SCOPED_TRACE(c.name);
    const variable_t T("T"), x("x");
    H h = c.build(T, x);
    const auto reported = h.get_variables();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_TRUE(reported[0].same_as(T));
    EXPECT_TRUE(reported[1].same_as(x));
    EXPECT_EQ(h.getp()->count_variables(), 2u);

    // The points laid out in the order reported, each coordinate found by its variable's name.
    const auto coordinate = [](const std::string& name, std::size_t k) { return name == "T" ? T_at(k) : x_at(k); };
    array_t<double> laid_out(2 * points);
    for (std::size_t k = 0; k < points; ++k)
        for (std::size_t j = 0; j < 2; ++j) laid_out[2 * k + j] = coordinate(reported[j].name(), k);
    using value_type = typename H::value_type;
    array_t<value_type> serial(points), parallel(points);
    h.getp()->set_num_threads(1);
    h.getp()->evaluate_array(laid_out, serial, false);
    h.getp()->set_num_threads(4);
    h.getp()->evaluate_array(laid_out, parallel, false);
    EXPECT_EQ(std::memcmp(serial.data(), parallel.data(), points * sizeof(value_type)), 0);
    // Counted, so that a swap reports once, not at every point.
    std::size_t array_differs = 0, with_differs = 0;
    double worst = 0.0;
    for (std::size_t k = 0; k < points; ++k) {
        T.set_value(T_at(k));
        x.set_value(x_at(k));
        const value_type at_point = h.getp()->evaluate();
        array_differs += serial[k] != at_point;
        with_differs += h.getp()->evaluate_with({laid_out[2 * k], laid_out[2 * k + 1]}) != at_point;
        worst = std::max(worst, std::abs(complex(at_point) - c.closed_form(T_at(k), x_at(k))));
    }
    EXPECT_EQ(array_differs, 0u);
    EXPECT_EQ(with_differs, 0u);
    EXPECT_LE(worst, c.tolerance);
}

class variable_order_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

TEST_F(variable_order_test, points_laid_out_in_the_reported_order_are_read_in_it) {
    for (const auto& c : real_cases()) expect_one_order(c);
    for (const auto& c : complex_cases()) expect_one_order(c);
}

// A hidden variable of differentiation (an enclosing node sets it) is neither listed nor read,
// as a hidden convolution point is not.
TEST_F(variable_order_test, a_hidden_variable_of_differentiation_is_neither_listed_nor_read) {
    const variable_t T("T");
    variable_t x("x");
    x.set_visible(false);
    x.set_value(1.5);
    R d = derivative<dv::numderiv_fv_h<2>>(cubic(T, x), x);
    const auto reported = d.get_variables();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].same_as(T));
    array_t<double> at_T(3);
    for (std::size_t i = 0; const double v : {0.5, 1.0, 2.0}) at_T[i++] = v;
    array_t<double> out(3);
    d.getp()->evaluate_array(at_T, out, false);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[k], cubic_derivative(2, at_T[k], 1.5), 1e-7) << k;
}

}  // namespace
