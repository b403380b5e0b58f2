// Convolution nodes: values against closed forms for every class, the roles of f and g, the
// hidden carriers, the status, copies, the variable point in array evaluation, the whole line,
// the parameter-valued and the complex kinds, and parallel evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/functor/test_functors.h"
#include "core/integration/convol_fixture.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/integration/gk_rule.h"
#include "ulvane/core/integration/integrate_agk.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace convol_fixture;
namespace msg = in::messages;
using ulvane::core::array_t;
constexpr double pi = std::numbers::pi;

class convol_nodes_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

// f = 1 on [-1, 1] and g = exp(-s^2) at x = 1: the integral of exp(-u^2) over [0, 2]; over the
// whole line exp(-t^2) with itself: sqrt(pi / 2) exp(-x^2 / 2).
const double erf_form = std::sqrt(pi) / 2.0 * std::erf(2.0);
const double gaussian_pair = std::sqrt(pi / 2.0) * std::exp(-0.5);

TEST(convol_closed_forms, the_reference_values) {
    EXPECT_NEAR(erf_form, 0.8820813907624215, 1e-16);
    EXPECT_NEAR(gaussian_pair, 0.7601734505331403, 1e-16);
}

// Every class of the family's table, built from members, meets its closed form; its status is
// ok and its carriers are hidden, named, and read by f and g.
template <class Node>
void expect_closed_form(const char* name) {
    SCOPED_TRACE(name);
    using T = typename Node::first_type;
    using K2 = typename Node::second_type;
    using Var = typename Node::point_type;
    const Var t = argument<Var>();
    const settings_t s = tolerances(1e-13, 1e-13);
    const T f = Node::whole_line ? gaussian_of<T>(t) : constant_of<T>(1.0);
    const auto h = convolution<Node>(f, gaussian_of<K2>(t), t, quantity<Var>(1.0), -1.0, 1.0, s);
    const auto value = value_of(h);
    EXPECT_NEAR(std::real(value), Node::whole_line ? gaussian_pair : erf_form, 1e-13);
    EXPECT_EQ(std::imag(value), 0.0);
    const Node& node = node_of<Node>(h);
    EXPECT_TRUE(node.ok()) << node.message();
    EXPECT_EQ(node.message(), "");
    EXPECT_EQ(node.stored_point(), 1.0);
    if constexpr (std::is_same_v<Var, variable_t>) {
        EXPECT_EQ(node.tau().name(), "Tau");
        EXPECT_EQ(node.x_internal().name(), "X_internal");
        EXPECT_FALSE(node.tau().visible() || node.x_internal().visible());
        // The last sample: t and x - t.
        EXPECT_EQ(node.x_internal().value(), 1.0 - node.tau().value());
    } else {
        EXPECT_EQ(node.tau().getp()->get_name(), "Tau");
        EXPECT_EQ(node.x_internal().getp()->get_name(), "X_internal");
        EXPECT_FALSE(node.tau().getp()->is_visible() || node.x_internal().getp()->is_visible());
        EXPECT_EQ(node.x_internal().getp()->get_value(), 1.0 - node.tau().getp()->get_value());
    }
}

TEST_F(convol_nodes_test, every_class_meets_its_closed_form) {
#define ULVANE_CONVOL_CASE(kind, prefix, N) expect_closed_form<kind(N)>(prefix #N);
    ULVANE_CONVOL_CLASSES(ULVANE_CONVOL_CASE)
#undef ULVANE_CONVOL_CASE
}

// f receives t and g receives x - t: f = 1, g(s) = s on [0, 1] at x = 3 is 2.5, where the
// swapped roles would give 0.5.
TEST_F(convol_nodes_test, f_takes_t_and_g_takes_x_minus_t) {
    const variable_t t("t");
    R h = convolution<in::convol_f_f_v_p_h<21>>(constant(1.0), identity(t), t, quantity<variable_t>(3.0), 0.0, 1.0,
                                                tolerances(1e-13, 1e-13));
    EXPECT_NEAR(value_of(h), 2.5, 1e-14);
    P pt = argument<P>();
    P p = convolution<in::convol_p_h<15>>(P::make_from_value(1.0), pt, pt, quantity<P>(3.0), 0.0, 1.0,
                                          tolerances(1e-13, 1e-13));
    EXPECT_NEAR(value_of(p), 2.5, 1e-14);
}

// A visible variable x is in the node's variable list: the top-level array evaluation writes it
// (f = 1, g(s) = s on [0, 1]: x - 1/2). Tau and X_internal are never listed.
TEST_F(convol_nodes_test, array_evaluation_writes_the_variable_point) {
    const variable_t t("t"), x("x"), y("y");
    R h = convolution<in::convol_f_f_v_f_h<15>>(identity(y), identity(t), t, x, 0.0, 1.0, tolerances(1e-13, 1e-13));
    const auto variables = h.get_variables();
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_TRUE(variables[0].same_as(x));
    EXPECT_TRUE(variables[1].same_as(y));
    // Points (x, y): y (x - 1/2).
    array_t<double> points(6);
    for (std::size_t i = 0; const double v : {1.0, 2.0, 3.0, 1.0, 5.0, -1.0}) points[i++] = v;
    array_t<double> out(3);
    h.getp()->evaluate_array(points, out, false);
    EXPECT_NEAR(out[0], 1.0, 1e-14);
    EXPECT_NEAR(out[1], 2.5, 1e-14);
    EXPECT_NEAR(out[2], -4.5, 1e-14);

    // A hidden x is visited only when all variables are asked for.
    variable_t hidden("x");
    hidden.set_visible(false);
    R k = convolution<in::convol_f_f_v_p_h<15>>(constant(1.0), identity(t), t, hidden, 0.0, 1.0,
                                                tolerances(1e-13, 1e-13));
    EXPECT_TRUE(k.get_variables().empty());
    std::vector<std::string> all;
    k.getp()->visit_variables([&](variable_t& v) { all.push_back(v.name()); }, true);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "x");
}

// maxiter 0 is one application of the N-point rule: N samples (N value-changed events on each
// parameter carrier), the rule's error estimate, ok when that meets the tolerance.
TEST_F(convol_nodes_test, maxiter_zero_is_one_rule_application) {
    for_each_rule([]<std::size_t N>() {
        P t = argument<P>();
        P h = convolution<in::convol_p_h<N>>(exp(t), t * t, t, quantity<P>(0.5), 0.0, 2.0, tolerances(1e-3, 1e-3, 0));
        auto& node = node_of<in::convol_p_h<N>>(h);
        int tau_events = 0, xi_events = 0;
        P tau = node.tau(), xi = node.x_internal();
        const auto tau_connection = tau.getp()->bind(101, [&] { ++tau_events; });
        const auto xi_connection = xi.getp()->bind(101, [&] { ++xi_events; });
        const double value = value_of(h);
        EXPECT_EQ(tau_events, static_cast<int>(N));
        EXPECT_EQ(xi_events, static_cast<int>(N));
        double abserr = 0.0, resabs = 0.0, resasc = 0.0;
        const std::function<double(double)> reference = [](double s) { return std::exp(s) * ((0.5 - s) * (0.5 - s)); };
        EXPECT_DOUBLE_EQ(value, in::apply_gk_rule<in::gk_storage<N>>(reference, 0.0, 2.0, abserr, resabs, resasc)) << N;
        // A success only when the rule's own estimate meets the tolerance.
        const bool within = abserr <= std::max(1e-3, 1e-3 * std::fabs(value));
        EXPECT_EQ(node.ok(), within) << N;
        EXPECT_EQ(node.message(), within ? "" : msg::one_iteration_insufficient) << N;
        EXPECT_DOUBLE_EQ(node.abserr(), abserr);
    });
}

// f = g = 1 over the whole line diverges; one rule application over the mapped line is no
// success however it comes out.
TEST_F(convol_nodes_test, maxiter_zero_over_the_whole_line_fails_a_divergent_integral) {
    const variable_t t("t");
    R h = convolution<in::convol_inf_f_f_v_h<21>>(constant(1.0), constant(1.0), t, quantity<variable_t>(1.0), 0, 0,
                                                  tolerances(1e-8, 1e-8, 0));
    value_of(h);
    const auto& node = node_of<in::convol_inf_f_f_v_h<21>>(h);
    EXPECT_FALSE(node.ok());
    EXPECT_EQ(node.message(), msg::one_iteration_insufficient);
}

TEST_F(convol_nodes_test, numerical_failures_are_reported_in_the_status) {
    const variable_t t("t");
    int samples = 0;
    R counted = test_functors::probe<double>(t, [&](double) { ++samples; });
    // Refused tolerances: 0, no sample.
    R h = convolution<in::convol_f_f_v_p_h<15>>(counted, identity(t), t, quantity<variable_t>(1.0), 0.0, 1.0,
                                                tolerances(0.0, 0.0));
    EXPECT_EQ(value_of(h), 0.0);
    auto& node = node_of<in::convol_f_f_v_p_h<15>>(h);
    EXPECT_FALSE(node.ok());
    EXPECT_EQ(node.message(), msg::tolerance_unreachable);
    EXPECT_EQ(samples, 0);
    // Too few subdivisions for a narrow peak; a later success clears the message.
    R narrow = convolution<in::convol_f_f_v_p_h<15>>(gaussian_of<R>(t, 400.0), constant(1.0), t,
                                                     quantity<variable_t>(0.0), -3.0, 5.0, tolerances(1e-14, 1e-14, 2));
    auto& narrow_node = node_of<in::convol_f_f_v_p_h<15>>(narrow);
    const double estimate = value_of(narrow);
    EXPECT_FALSE(narrow_node.ok());
    EXPECT_EQ(narrow_node.message(), msg::subdivisions_reached);
    EXPECT_TRUE(std::isfinite(estimate));
    node_of<in::convol_f_f_v_p_h<15>>(narrow).visit_settings(
        [](setting_t& s) {
            if (s.getp()->get_name() == "maxiter") s.getp()->set_value(200, false);
            if (s.getp()->get_name() == "epsabs") s.getp()->set_value(1e-12, false);
        },
        0);
    EXPECT_NEAR(value_of(narrow), std::sqrt(pi / 400.0), 1e-14);
    EXPECT_TRUE(narrow_node.ok());
    EXPECT_EQ(narrow_node.message(), "");
}

// An exception leaves the evaluation with the status not ok and its text.
TEST_F(convol_nodes_test, an_exception_leaves_the_status_not_ok_with_its_text) {
    const variable_t t("t");
    R failing = test_functors::probe<double>(t, [](double v) {
        if (v > 0.5) throw std::domain_error("operand failed");
    });
    R h = convolution<in::convol_f_f_v_p_h<15>>(failing, constant(1.0), t, quantity<variable_t>(0.0), 0.0, 1.0,
                                                tolerances(1e-10, 1e-10));
    EXPECT_THROW(value_of(h), std::domain_error);
    const auto& node = node_of<in::convol_f_f_v_p_h<15>>(h);
    EXPECT_FALSE(node.ok());
    EXPECT_EQ(node.message(), "operand failed");
}

// A copy has its own carriers and settings and a cleared status, and shares x and the free
// parameters; a parameter x that is an expression is cloned with the node.
TEST_F(convol_nodes_test, copies_integrate_on_their_own) {
    const variable_t t("t");
    variable_t x = quantity<variable_t>(1.0);
    P width = free_parameter("w", 1.0);
    R source = convolution<in::convol_f_f_v_p_h<21>>(gaussian_of<R>(t) * of_parameter(width), gaussian_of<R>(t), t, x,
                                                     -8.0, 8.0, tolerances(1e-13, 1e-13));
    const double before = value_of(source);
    auto& original = node_of<in::convol_f_f_v_p_h<21>>(source);
    const double source_tau = original.tau().value();
    R copy(ulvane::core::deep_copy, source);
    auto& copied = node_of<in::convol_f_f_v_p_h<21>>(copy);
    EXPECT_FALSE(copied.ok());
    EXPECT_EQ(copied.stored_point(), 0.0);
    EXPECT_FALSE(copied.tau().same_as(original.tau()));
    EXPECT_FALSE(copied.tau().visible());
    EXPECT_TRUE(copied.point().same_as(x));
    EXPECT_EQ(value_of(copy), before);
    EXPECT_EQ(original.tau().value(), source_tau);
    x.set_value(2.0);
    width.getp()->set_raw_value(2.0, false);
    EXPECT_NEAR(value_of(copy), 2.0 * std::sqrt(pi / 2.0) * std::exp(-2.0), 1e-13);
    EXPECT_EQ(value_of(source), value_of(copy));

    // Rebuilt bounded settings: the copy's own.
    const auto setting_named = [](in::convol_f_f_v_p_h<21>& n, const std::string& name) {
        setting_t found;
        n.visit_settings(
            [&](setting_t& s) {
                if (s.getp()->get_name() == name) found = s;
            },
            0);
        return found;
    };
    setting_t copy_epsabs = setting_named(copied, "epsabs");
    copy_epsabs.getp()->set_value(0.5, false);
    EXPECT_EQ(setting_named(original, "epsabs").get_double_value(), 1e-13);
    EXPECT_THROW(copy_epsabs.getp()->set_value(2.0, false), ulvane::ulvane_exc);
    EXPECT_EQ(setting_named(copied, "maxiter").getp()->get_limits().second, ulvane::core::setting_value_t(1000));

    // The children, in order: the limits, f, g.
    std::vector<const void*> children;
    original.iterate_children([&](auto* child) { children.push_back(dynamic_cast<const void*>(child)); }, 0);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[2], dynamic_cast<const void*>(&original.first()));
    EXPECT_EQ(children[3], dynamic_cast<const void*>(&original.second()));

    // Settings outside the bounds are refused, with the setting's name.
    const auto s = tolerances(1e-13, 1.5);
    try {
        convolution<in::convol_f_f_v_p_h<21>>(constant(1.0), identity(t), t, x, 0.0, 1.0, s);
        ADD_FAILURE() << "no error";
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_EQ(std::string(error.what()), "Setting epsrel: Initial value is out of boundaries");
    }

    // A parameter x: shared when free, cloned when an expression.
    P pt = argument<P>();
    P free_x = free_parameter("x", 1.0);
    P expression_x = free_x * P::make_from_value(1.0);
    for (const P& px : {free_x, expression_x}) {
        R h = convolution<in::convol_f_f_p_p_h<15>>(gaussian_of<R>(pt), gaussian_of<R>(pt), pt, px, -8.0, 8.0,
                                                    tolerances(1e-13, 1e-13));
        R c(ulvane::core::deep_copy, h);
        const auto& a = node_of<in::convol_f_f_p_p_h<15>>(h);
        const auto& b = node_of<in::convol_f_f_p_p_h<15>>(c);
        EXPECT_EQ(a.point().getp() == b.point().getp(), px.getp() == free_x.getp());
        EXPECT_EQ(value_of(c), value_of(h));
        EXPECT_NE(a.tau().getp(), b.tau().getp());
    }
}

// Two Gaussians of widths 0.3 and 0.4 give the Gaussian of width 0.5 at 10^4 points, in parallel
// bit for bit as serially.
TEST_F(convol_nodes_test, gaussian_resolution_in_parallel_equals_serial) {
    const auto normal = [](const R& s, double sigma) {
        return constant(1.0 / (sigma * std::sqrt(2.0 * pi))) * exp(constant(-0.5 / (sigma * sigma)) * s * s);
    };
    const variable_t t("t"), x("x");
    R h = convolution<in::convol_f_f_v_p_h<21>>(normal(identity(t), 0.3), normal(identity(t), 0.4), t, x, -4.0, 4.0,
                                                tolerances(0.0, 1e-12));
    constexpr std::size_t n = 10000;
    array_t<double> points(n), serial(n), parallel(n);
    for (std::size_t i = 0; i < n; ++i) points[i] = -2.0 + 4.0 * static_cast<double>(i) / (n - 1);
    h.getp()->set_num_threads(1);
    h.getp()->evaluate_array(points, serial, false);
    h.getp()->set_num_threads(4);
    h.getp()->evaluate_array(points, parallel, false);
    EXPECT_EQ(std::memcmp(serial.data(), parallel.data(), n * sizeof(double)), 0);
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double exact = std::exp(-points[i] * points[i] / 0.5) / (0.5 * std::sqrt(2.0 * pi));
        worst = std::max(worst, std::abs(serial[i] - exact) / exact);
    }
    EXPECT_LE(worst, 1e-9);
}

// The whole line: Gaussians, Lorentzians (2 pi / (x^2 + 4)), samples strictly inside (-1, 1),
// and a product that does not decay.
TEST_F(convol_nodes_test, the_whole_line) {
    const variable_t t("t");
    R lorentz = node<fn::divide_functor_h<R, R, R>>(constant(1.0), constant(1.0) + identity(t) * identity(t));
    for_each_rule([&]<std::size_t N>() {
        using Node = in::convol_inf_f_f_v_h<N>;
        R h = convolution<Node>(lorentz, lorentz, t, quantity<variable_t>(1.0), 0, 0, tolerances(0.0, 1e-11));
        EXPECT_NEAR(value_of(h), 2.0 * pi / 5.0, 1e-10) << N;
        // The node's closure in the driver over [-1, 1], as the node integrates it.
        auto& node = node_of<Node>(h);
        std::vector<double> samples;
        const std::function<double(double)> recorded = [&](double u) {
            samples.push_back(u);
            return node.integrand()(u);
        };
        in::integration_workspace_t<1000> workspace;
        double abserr = 0.0;
        bool ok = false;
        std::string message;
        const double direct =
            in::integrate_agk<in::gk_storage<N>>(recorded, -1.0, 1.0, 0.0, 1e-11, 200, workspace, abserr, ok, message);
        EXPECT_EQ(direct, value_of(h));
        for (const double u : samples) EXPECT_TRUE(u > -1.0 && u < 1.0) << u;
    });
    P pt = argument<P>();
    R g = convolution<in::convol_inf_f_p_p_h<61>>(gaussian_of<R>(pt), gaussian_of<P>(pt), pt, quantity<P>(1.0), 0, 0,
                                                  tolerances(1e-13, 1e-13));
    EXPECT_NEAR(value_of(g), gaussian_pair, 1e-14);

    R flat = convolution<in::convol_inf_f_f_v_h<15>>(constant(1.0), constant(1.0), t, quantity<variable_t>(1.0), 0, 0,
                                                     tolerances(1e-10, 1e-10, 50));
    EXPECT_NO_THROW(value_of(flat));
    const auto& flat_node = node_of<in::convol_inf_f_f_v_h<15>>(flat);
    EXPECT_FALSE(flat_node.ok());
    EXPECT_FALSE(flat_node.message().empty());
}

// f = 2 tau, g = 3 xi on [0, 1] at x = 1: 6 t (1 - t) integrates to 1. The node has no
// variables, and its parameters are those of the limits, f and g.
TEST_F(convol_nodes_test, a_parameter_valued_convolution) {
    P t = argument<P>();
    P scale = free_parameter("k", 3.0);
    P x = quantity<P>(1.0);
    P h = convolution<in::convol_p_h<21>>(P::make_from_value(2.0) * t, scale * t, t, x, 0.0, 1.0,
                                          tolerances(1e-13, 1e-13));
    EXPECT_NEAR(value_of(h), 1.0, 1e-14);
    EXPECT_EQ(h.getp()->get_raw_value(), value_of(h));
    int visited = 0;
    h.getp()->visit_variables([&](variable_t&) { ++visited; }, true);
    EXPECT_EQ(visited, 0);
    const auto parameters = h.get_parameters();
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].getp(), scale.getp());

    P whole = convolution<in::convol_inf_p_h<61>>(gaussian_of<P>(t), gaussian_of<P>(t), t, quantity<P>(2.0), 0, 0,
                                                  tolerances(1e-13, 1e-13));
    EXPECT_NEAR(value_of(whole), std::sqrt(pi / 2.0) * std::exp(-2.0), 1e-14);
    P copy(ulvane::core::deep_copy, whole);
    EXPECT_EQ(value_of(copy), value_of(whole));
}

// Complex: i h * h has a zero real part and the real convolution as imaginary part; the status
// combines those of the two passes.
TEST_F(convol_nodes_test, complex_convolutions) {
    const variable_t t("t");
    R h = gaussian_of<R>(t);
    C ih = constant(complex(0.0, 1.0)) * h;
    C ch = constant(complex(1.0, 0.0)) * h;
    C finite =
        convolution<in::convol_cf_cf_v_p_h>(ih, ch, t, quantity<variable_t>(1.0), -8.0, 8.0, tolerances(1e-13, 1e-13));
    C whole =
        convolution<in::convol_inf_cf_cf_v_h>(ih, ch, t, quantity<variable_t>(1.0), 0, 0, tolerances(1e-13, 1e-13));
    for (const C* f : {&finite, &whole}) {
        const complex value = value_of(*f);
        EXPECT_EQ(value.real(), 0.0);
        EXPECT_NEAR(value.imag(), gaussian_pair, 1e-13);
        const auto& st = dynamic_cast<const in::quad_status_t&>(*f->getp());
        EXPECT_TRUE(st.ok());
        EXPECT_EQ(st.message(), "");
    }

    // A copy integrates both parts through closures of its own.
    C copy(ulvane::core::deep_copy, whole);
    EXPECT_EQ(value_of(copy), value_of(whole));

    // Both passes at the subdivision limit; the imaginary one alone.
    R sharp = gaussian_of<R>(t, 400.0);
    const auto status_of = [&](const C& f, const C& g) {
        C node = convolution<in::convol_cf_cf_v_p_h>(f, g, t, quantity<variable_t>(0.0), -3.0, 5.0,
                                                     tolerances(1e-12, 1e-12, 2));
        value_of(node);
        const auto& n = node_of<in::convol_cf_cf_v_p_h>(node);
        return std::make_pair(n.ok(), n.message());
    };
    const auto both = status_of(constant(complex(1.0, 1.0)) * sharp, constant(complex(1.0, 0.0)));
    EXPECT_FALSE(both.first);
    EXPECT_EQ(both.second,
              "real: maximum number of subdivisions reached; imag: maximum number of subdivisions reached");
    const auto imag =
        status_of(constant(complex(1.0, 0.0)) + constant(complex(0.0, 1.0)) * sharp, constant(complex(1.0, 0.0)));
    EXPECT_FALSE(imag.first);
    EXPECT_EQ(imag.second, "imag: maximum number of subdivisions reached");

    // The error estimate is the modulus of the two passes' estimates.
    C single = convolution<in::convol_cf_cf_v_p_h>(ih + ch, ch, t, quantity<variable_t>(0.5), -1.0, 2.0,
                                                   tolerances(1e-3, 1e-3, 0));
    value_of(single);
    const auto& sn = node_of<in::convol_cf_cf_v_p_h>(single);
    double re_err = 0.0, im_err = 0.0, resabs = 0.0, resasc = 0.0;
    const std::function<double(double)> pair = [](double s) { return std::exp(-s * s - (0.5 - s) * (0.5 - s)); };
    in::apply_gk_rule<in::gk_storage<15>>(pair, -1.0, 2.0, re_err, resabs, resasc);
    im_err = re_err;
    EXPECT_DOUBLE_EQ(sn.abserr(), std::sqrt(re_err * re_err + im_err * im_err));
}

}  // namespace
