// Numerical-derivative nodes: steps, exactness on polynomials, evaluation counts, the error
// estimate and its check, the proxy, copies and array evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/functor/node_test_support.h"
#include "core/functor/test_functors.h"
#include "support/promises.h"
#include "ulvane/core/derivative/derivative_step.h"
#include "ulvane/core/derivative/numderivh_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace node_test_support;
namespace dv = ulvane::core::derivative;
using ulvane::core::array_t;
using node_test_support::operator*;

C operator*(C a, R b) { return node<fn::multiply_functor_h<C, C, R>>(std::move(a), std::move(b)); }

struct settings_t {
    setting_t estimate, max_error;
};
settings_t checks(bool estimate, double max_error) {
    return {setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("estimate error", estimate,
                                                                                           "", false)),
            setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, double>>("max error", max_error, "",
                                                                                             false))};
}

template <class Node, class E, class V>
auto derivative(const E& expression, const V& quantity, const settings_t& s) {
    if constexpr (std::is_same_v<E, P>)
        return P(std::make_unique<Node>(expression, quantity, s.estimate, s.max_error));
    else
        return E(std::make_unique<Node>(expression, quantity, s.estimate, s.max_error));
}

template <class Node, class H>
Node& node_of(H& h) {
    return dynamic_cast<Node&>(*h.getp());
}

// c0 + c1 x + ... by Horner's scheme, and its k-th derivative at x0 in closed form.
R polynomial(const std::vector<double>& c, const variable_t& x) {
    R p = constant(c.back());
    for (std::size_t k = c.size() - 1; k-- > 0;) p = p * identity(x) + constant(c[k]);
    return p;
}
double polynomial_derivative(const std::vector<double>& c, int order, double x0) {
    double sum = 0.0;
    for (std::size_t j = static_cast<std::size_t>(order); j < c.size(); ++j) {
        double falling = 1.0;
        for (int i = 0; i < order; ++i) falling *= static_cast<double>(j - static_cast<std::size_t>(i));
        sum += c[j] * falling * std::pow(x0, static_cast<double>(j - static_cast<std::size_t>(order)));
    }
    return sum;
}

template <int Order>
double derivative_at(const std::vector<double>& c, double x0, double* error) {
    variable_t x("x");
    R d = derivative<dv::numderiv_fv_h<Order>>(polynomial(c, x), x, checks(true, 0.0));
    x.set_value(x0);
    const double value = d.getp()->evaluate();
    *error = node_of<dv::numderiv_fv_h<Order>>(d).error();
    return value;
}

class numderiv_nodes_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

TEST_F(numderiv_nodes_test, steps_follow_the_orders_constants_and_never_vanish) {
    const double s = 1.4901161028591027e-08;
    const double c2 = std::pow(2.220446e-16, 1.0 / 6.0), c3 = std::pow(2.220446e-16, 1.0 / 5.0);
    EXPECT_NEAR(c2, 2.4607832915e-3, 1e-12);
    EXPECT_NEAR(c3, 7.4009597646e-4, 1e-13);
    struct row {
        int order;
        double x0, step;
    };
    const double ulp_1e20 = std::nextafter(1e20, 2e20) - 1e20;
    for (const row& r : std::vector<row>{{1, 0.0, s},
                                         {1, 1e-12, s},
                                         {1, -0.5, s},
                                         {1, 1e6, s * 1e6},
                                         {2, 0.0, c2},
                                         {2, 1.0, c2},
                                         {2, -2.0, 2 * c2},
                                         {2, 1e3, 0.1},
                                         {3, 0.0, c3},
                                         {3, -1.0, c3},
                                         {3, 2.0, 2 * c3},
                                         {3, 200.0, 0.1},
                                         {2, 1e20, 4 * ulp_1e20},
                                         {3, -1e20, 4 * ulp_1e20}})
        EXPECT_DOUBLE_EQ(dv::order_step(r.order, r.x0), r.step) << "order " << r.order << " at " << r.x0;
    EXPECT_EQ(dv::order_step(1, 0.0), s);
}

// Order 1 at 1e-12 had a step of 1e-20, below the spacing of 1 + x, and answered 0.
TEST_F(numderiv_nodes_test, the_first_derivative_near_zero_sees_the_function_move) {
    double error = 0.0;
    EXPECT_NEAR(derivative_at<1>({1.0, 1.0}, 1e-12, &error), 1.0, 1e-7);
    // Far out the stencil of orders 2 and 3 keeps five (four) distinct points.
    for (int order : {2, 3}) {
        variable_t x("x");
        std::set<double> points;
        R f = test_functors::probe(x, [&](double v) { points.insert(v); });
        R d = order == 2 ? derivative<dv::numderiv_fv_h<2>>(f, x, checks(false, 0.0))
                         : derivative<dv::numderiv_fv_h<3>>(f, x, checks(false, 0.0));
        x.set_value(1e20);
        d.getp()->evaluate();
        EXPECT_EQ(points.size(), order == 2 ? 5u : 4u) << "order " << order;
    }
}

// Exact up to rounding: order 1 for degree <= 2, order 2 for degree <= 5, order 3 for degree <= 4.
TEST_F(numderiv_nodes_test, polynomials_of_the_orders_degree_come_out_exact) {
    struct row {
        int order;
        std::vector<double> c;
        double x0, tolerance;
    };
    const std::vector<row> rows{
        {1, {2.0, -3.0, 5.0}, 0.7, 1e-7},
        {1, {1.0, 4.0, -2.0}, -3.0, 1e-6},
        {2, {1.0, -2.0, 3.0, -4.0, 5.0, -6.0}, 0.4, 1e-8},
        {2, {0.5, 0.0, 1.0, 0.0, 0.0, 2.0}, 1.5, 1e-7},
        {3, {1.0, 1.0, 1.0, 1.0, 1.0}, 0.3, 1e-4},
        {3, {0.0, 2.0, 0.0, -3.0, 0.5}, -0.8, 1e-4},
    };
    for (const row& r : rows) {
        double error = 0.0, value = 0.0;
        if (r.order == 1) value = derivative_at<1>(r.c, r.x0, &error);
        if (r.order == 2) value = derivative_at<2>(r.c, r.x0, &error);
        if (r.order == 3) value = derivative_at<3>(r.c, r.x0, &error);
        EXPECT_NEAR(value, polynomial_derivative(r.c, r.order, r.x0), r.tolerance) << "order " << r.order;
        EXPECT_LT(error, r.tolerance) << "order " << r.order;
    }
}

TEST_F(numderiv_nodes_test, each_order_evaluates_its_stencil_and_twice_it_with_the_estimate) {
    for (bool estimate : {false, true}) {
        for (int order : {1, 2, 3}) {
            variable_t x("x");
            int calls = 0;
            R f = test_functors::probe(x, [&](double) { ++calls; });
            settings_t s = checks(estimate, 0.0);
            R d = order == 1   ? derivative<dv::numderiv_fv_h<1>>(f, x, s)
                  : order == 2 ? derivative<dv::numderiv_fv_h<2>>(f, x, s)
                               : derivative<dv::numderiv_fv_h<3>>(f, x, s);
            x.set_value(0.5);
            d.getp()->evaluate();
            const int stencil = order == 1 ? 2 : order == 2 ? 5 : 4;
            EXPECT_EQ(calls, estimate ? 2 * stencil : stencil) << "order " << order;
            EXPECT_EQ(x.value(), 0.5);
        }
    }
}

// Over a variable the stencils (both of them for an estimate) go through the block path as one
// block. On a quartic in arithmetic only, whose block values are its point values bit for bit,
// value, estimate and the proxy's last position are those of the kind over a parameter, which
// evaluates a point at a time.
template <int Order>
void expect_block_stencil_as_point_stencil(bool estimate, double x0) {
    const auto quartic = [](const R& u) { return (u * u + constant(-1.3)) * (u * u + constant(0.25) * u) + u; };
    variable_t x("x");
    P p = P::make_from_name("p");
    R by_block = derivative<dv::numderiv_fv_h<Order>>(quartic(identity(x)), x, checks(estimate, 0.0));
    R by_point = derivative<dv::numderiv_fp_h<Order>>(quartic(of_parameter(p)), p, checks(estimate, 0.0));
    x.set_value(x0);
    p.getp()->set_raw_value(x0, true);
    const std::string what = "order " + std::to_string(Order) + " at " + std::to_string(x0);
    EXPECT_EQ(by_block.getp()->evaluate(), by_point.getp()->evaluate()) << what;
    EXPECT_EQ(node_of<dv::numderiv_fv_h<Order>>(by_block).error(), node_of<dv::numderiv_fp_h<Order>>(by_point).error())
        << what;
    EXPECT_EQ(node_of<dv::numderiv_fv_h<Order>>(by_block).proxy().value(),
              node_of<dv::numderiv_fp_h<Order>>(by_point).proxy().getp()->get_raw_value())
        << what;
    EXPECT_EQ(x.value(), x0);
}

TEST_F(numderiv_nodes_test, the_stencil_as_one_block_gives_the_point_derivative_bit_for_bit) {
    for (bool estimate : {false, true}) {
        for (double x0 : {0.0, 0.7, -3.0, 1e6}) {
            expect_block_stencil_as_point_stencil<1>(estimate, x0);
            expect_block_stencil_as_point_stencil<2>(estimate, x0);
            expect_block_stencil_as_point_stencil<3>(estimate, x0);
        }
    }
}

// 1000 x^5 at 0: D(h) = 30000 h^2 for the third derivative, whose true value is 0, and
// D(h/2) = 7500 h^2, so the estimate |D(h/2) - D(h)| 4/3 is 30000 h^2, the error itself.
TEST_F(numderiv_nodes_test, an_estimate_above_the_maximum_is_refused_in_scientific_notation) {
    variable_t x("x");
    settings_t s = checks(false, 1.0 / 3.0 * 1e-3);
    R f = constant(1000.0) * identity(x) * identity(x) * identity(x) * identity(x) * identity(x);
    R d = derivative<dv::numderiv_fv_h<3>>(f, x, s);
    const double h = dv::order_step(3, 0.0);
    try {
        d.getp()->evaluate();
        ADD_FAILURE() << "no error";
    } catch (const ulvane::ulvane_exc& error) {
        const double e = node_of<dv::numderiv_fv_h<3>>(d).error();
        EXPECT_NEAR(e, 30000.0 * h * h, 1e-9 * e);
        char expected[128];
        std::snprintf(expected, sizeof expected, "%e", e);
        EXPECT_EQ(std::string(error.what()), "Numerical derivative error is greater than maximum allowed error: " +
                                                 std::string(expected) + " > 3.333333e-04");
    }
    // An estimate equal to the maximum passes; the estimate alone never throws.
    const double e = node_of<dv::numderiv_fv_h<3>>(d).error();
    s.max_error.getp()->set_value(e, true);
    EXPECT_NEAR(d.getp()->evaluate(), 30000.0 * h * h, 1e-6);
    s.max_error.getp()->set_value(0.0, true);
    s.estimate.getp()->set_value(true, true);
    EXPECT_NO_THROW(d.getp()->evaluate());
    EXPECT_EQ(node_of<dv::numderiv_fv_h<3>>(d).error(), e);
    s.estimate.getp()->set_value(false, true);
    d.getp()->evaluate();
    EXPECT_EQ(node_of<dv::numderiv_fv_h<3>>(d).error(), 0.0);
}

// Where the leading error term is the whole error, the estimate is the error of D(h) itself: x^3
// at 0 gives D(h) = h^2 for the first derivative (0), x^6 at 0 gives D(h) = -8 h^4 for the
// second (0), 1000 x^5 (above) D(h) = 30000 h^2 for the third.
TEST_F(numderiv_nodes_test, the_estimate_is_the_error_of_the_value_returned) {
    double error = 0.0;
    const double h1 = dv::order_step(1, 0.0), h2 = dv::order_step(2, 0.0);
    EXPECT_NEAR(derivative_at<1>({0.0, 0.0, 0.0, 1.0}, 0.0, &error), h1 * h1, 1e-12 * h1 * h1);
    EXPECT_NEAR(error, h1 * h1, 1e-9 * h1 * h1);
    EXPECT_NEAR(derivative_at<2>({0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0}, 0.0, &error), -8.0 * std::pow(h2, 4),
                1e-9 * std::pow(h2, 4));
    EXPECT_NEAR(error, 8.0 * std::pow(h2, 4), 1e-9 * std::pow(h2, 4));
}

// The estimate belongs to the value returned, the difference with the step h: the true error is
// at most ten times the estimate, and a value that a maximum error lets through lies within
// twice it. The rows: exp(20x), sin, e^(-x^2), sin(wx) from w = 1e-3 to 1e4, the complex
// exp(2ix), each with its k-th derivatives in closed form. The fixed steps of orders 2 and 3
// (2.5e-3 and 7.4e-4 here) do not resolve sin(1e4 x), and no two-step estimate sees that.
TEST_F(numderiv_nodes_test, estimates_bound_the_error_of_the_value_returned) {
    constexpr double half_pi = 1.5707963267948966;
    const variable_t x("x");
    const auto sine = [](R a) { return node<fn::sin_functor_h<R, R>>(std::move(a)); };
    const auto exponential = [](R a) { return node<fn::exp_functor_h<R, R>>(std::move(a)); };
    struct row {
        const char* name;
        R f;
        double (*derivative)(int, double);
        double x0;
        int highest = 3;  // the highest order whose step resolves f
    };
    const auto sin_w = [&](double w) { return sine(constant(w) * identity(x)); };
    const auto gaussian_derivative = [](int k, double t) {
        const double g = std::exp(-t * t);
        return k == 1 ? -2.0 * t * g : k == 2 ? (4.0 * t * t - 2.0) * g : (12.0 * t - 8.0 * t * t * t) * g;
    };
    const std::vector<row> rows = {
        {"exp(20x)", exponential(constant(20.0) * identity(x)),
         [](int k, double t) { return std::pow(20.0, k) * std::exp(20.0 * t); }, 0.0},
        {"sin", sine(identity(x)), [](int k, double t) { return std::sin(t + k * half_pi); }, 10.0},
        {"sin", sine(identity(x)), [](int k, double t) { return std::sin(t + k * half_pi); }, 1e8},
        {"e^(-x^2)", exponential(constant(-1.0) * identity(x) * identity(x)), gaussian_derivative, -2.0},
        {"e^(-x^2)", exponential(constant(-1.0) * identity(x) * identity(x)), gaussian_derivative, 10.0},
        {"sin(1e-3 x)", sin_w(1e-3),
         [](int k, double t) { return std::pow(1e-3, k) * std::sin(1e-3 * t + k * half_pi); }, 0.3},
        {"sin(x)", sin_w(1.0), [](int k, double t) { return std::sin(t + k * half_pi); }, 0.3},
        {"sin(100 x)", sin_w(100.0),
         [](int k, double t) { return std::pow(100.0, k) * std::sin(100.0 * t + k * half_pi); }, 0.3},
        {"sin(1e3 x)", sin_w(1e3), [](int k, double t) { return std::pow(1e3, k) * std::sin(1e3 * t + k * half_pi); },
         0.3},
        {"sin(1e4 x)", sin_w(1e4), [](int k, double t) { return std::pow(1e4, k) * std::sin(1e4 * t + k * half_pi); },
         0.3, 1},
    };
    const auto check = [&]<int Order>(const auto& f, auto exact, double x0, const char* name) {
        using Node = std::conditional_t<std::is_same_v<std::decay_t<decltype(f)>, C>, dv::numderiv_fv_cplx_h<Order>,
                                        dv::numderiv_fv_h<Order>>;
        x.set_value(x0);
        auto d = derivative<Node>(f, x, checks(true, 0.0));
        const auto value = d.getp()->evaluate();
        const double estimate = node_of<Node>(d).error();
        EXPECT_TRUE(ulvane::test::keeps_its_promises(value, estimate, false, exact, 0.0))
            << name << " at " << x0 << " order " << Order;
        for (const double relative : {1e-4, 1e-8}) {
            const double maximum = relative * std::max(1.0, std::abs(exact));
            auto checked = derivative<Node>(f, x, checks(false, maximum));
            try {
                const auto passed = checked.getp()->evaluate();
                EXPECT_TRUE(ulvane::test::keeps_its_promises(passed, estimate, true, exact, maximum))
                    << name << " at " << x0 << " order " << Order << " maximum " << maximum;
            } catch (const ulvane::ulvane_exc&) {
                EXPECT_GT(node_of<Node>(checked).error(), maximum);
            }
        }
    };
    for (const row& r : rows) {
        check.template operator()<1>(r.f, r.derivative(1, r.x0), r.x0, r.name);
        if (r.highest < 2) continue;
        check.template operator()<2>(r.f, r.derivative(2, r.x0), r.x0, r.name);
        check.template operator()<3>(r.f, r.derivative(3, r.x0), r.x0, r.name);
    }
    const C wave = node<fn::exp_functor_h<C, C>>(constant(complex(0.0, 2.0)) * identity(x));
    const auto wave_derivative = [](int k) { return std::pow(complex(0.0, 2.0), k) * std::exp(complex(0.0, 20.0)); };
    check.template operator()<1>(wave, wave_derivative(1), 10.0, "exp(2ix)");
    check.template operator()<2>(wave, wave_derivative(2), 10.0, "exp(2ix)");
    check.template operator()<3>(wave, wave_derivative(3), 10.0, "exp(2ix)");
}

// An error in the imaginary part alone counts as much as in a real value.
TEST_F(numderiv_nodes_test, the_complex_estimate_is_the_modulus_of_the_difference) {
    variable_t x("x");
    R f = constant(1000.0) * identity(x) * identity(x) * identity(x) * identity(x) * identity(x);
    R real = derivative<dv::numderiv_fv_h<3>>(f, x, checks(true, 0.0));
    C imag = derivative<dv::numderiv_fv_cplx_h<3>>(constant(complex(0.0, 1.0)) * f, x, checks(true, 0.0));
    const double d = real.getp()->evaluate();
    EXPECT_EQ(imag.getp()->evaluate(), complex(0.0, d));
    EXPECT_EQ(node_of<dv::numderiv_fv_cplx_h<3>>(imag).error(), node_of<dv::numderiv_fv_h<3>>(real).error());
    EXPECT_STREQ(imag.getp()->get_formula().c_str(), "<unknown>");
    fn::gpu_codegen_context_t context;
    EXPECT_THROW(emitted(real, context), ulvane::ulvane_exc);
}

TEST_F(numderiv_nodes_test, parameter_derivatives_move_only_their_proxy) {
    P p = P::make_from_name("p");
    p.getp()->set_raw_value(1.5, true);
    P square = ulvane::core::make_multiply_parameter(p, p);
    P d = derivative<dv::numderiv_p_h<2>>(square, p, checks(false, 0.0));
    R fd = derivative<dv::numderiv_fp_h<1>>(of_parameter(p) * of_parameter(p), p, checks(false, 0.0));
    int from_p = 0, from_proxy = 0;
    const auto on_p = p.bind(101, [&] { ++from_p; });
    const auto on_proxy = node_of<dv::numderiv_p_h<2>>(d).proxy().bind(101, [&] { ++from_proxy; });
    EXPECT_NEAR(d.getp()->get_value(), 2.0, 1e-9);
    EXPECT_NEAR(fd.getp()->evaluate(), 3.0, 1e-7);
    EXPECT_EQ(from_p, 0);
    EXPECT_EQ(from_proxy, 5);
    EXPECT_EQ(p.getp()->get_raw_value(), 1.5);
    EXPECT_TRUE(d.get_parameters().empty());
    EXPECT_EQ(fd.get_parameters().size(), 0u);
    EXPECT_EQ(node_of<dv::numderiv_p_h<2>>(d).proxy().getp()->get_name(), "__numderiv_internal");
}

TEST_F(numderiv_nodes_test, a_clone_has_its_own_proxy_and_shares_the_quantity_and_settings) {
    variable_t x("x");
    settings_t s = checks(false, 0.0);
    R d = derivative<dv::numderiv_fv_h<1>>(identity(x) * identity(x), x, s);
    R copy(ulvane::core::deep_copy, d);
    x.set_value(2.0);
    EXPECT_EQ(d.getp()->evaluate(), copy.getp()->evaluate());
    const auto& source = node_of<dv::numderiv_fv_h<1>>(d);
    const auto& clone = node_of<dv::numderiv_fv_h<1>>(copy);
    EXPECT_FALSE(clone.proxy().same_as(source.proxy()));
    EXPECT_TRUE(clone.quantity().same_as(x));
    const double proxy = source.proxy().value();
    x.set_value(3.0);
    copy.getp()->evaluate();
    EXPECT_EQ(source.proxy().value(), proxy);
    s.max_error.getp()->set_value(1e-300, true);
    EXPECT_THROW(copy.getp()->evaluate(), ulvane::ulvane_exc);
}

// The variable of differentiation is among the node's own: arrays set it at every point, also on
// the workers' copies.
TEST_F(numderiv_nodes_test, array_evaluation_sets_the_variable_of_differentiation) {
    variable_t x("x"), y("y");
    R d = derivative<dv::numderiv_fv_h<1>>(identity(x) * identity(x) * identity(y), x, checks(false, 0.0));
    const auto variables = d.get_variables();
    ASSERT_EQ(variables.size(), 2u);
    array_t<double> points(2 * 64);
    for (std::size_t k = 0; k < 64; ++k) {
        points[2 * k] = 0.5 * static_cast<double>(k);
        points[2 * k + 1] = 3.0;
    }
    for (int threads : {1, 4}) {
        array_t<double> out(64);
        d.getp()->set_num_threads(threads);
        d.getp()->evaluate_array(points, out, false);
        for (std::size_t k = 0; k < 64; ++k) EXPECT_NEAR(out[k], 6.0 * 0.5 * static_cast<double>(k), 1e-6) << k;
    }
}

TEST_F(numderiv_nodes_test, a_stored_node_differentiates_its_loaded_expression) {
    variable_t x("x");
    R d = derivative<dv::numderiv_fv_h<2>>(identity(x) * identity(x) * identity(x), x, checks(true, 0.0));
    x.set_value(2.0);
    const double value = d.getp()->evaluate();
    R back = loaded<R>(saved(d));
    EXPECT_EQ(node_of<dv::numderiv_fv_h<2>>(back).error(), 0.0);
    EXPECT_EQ(back.getp()->evaluate_with({2.0}), value);
    const auto& node = node_of<dv::numderiv_fv_h<2>>(back);
    EXPECT_FALSE(node.proxy().visible());
    EXPECT_NE(node.proxy().value(), 2.0 + 1e-300);
    EXPECT_EQ(saved(back), saved(d));
}

}  // namespace
