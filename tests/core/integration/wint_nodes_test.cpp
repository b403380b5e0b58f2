// Weighted-integral nodes: values against closed forms and the plain Gauss-Kronrod integral, the
// hidden carrier, the status, the complex parts, the parameter-valued kind, copies, visits,
// events and parallel evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/functor/test_functors.h"
#include "core/integration/wint_fixture.h"
#include "support/promises.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/integration/gk_rule.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace wint_fixture;
namespace msg = in::messages;
using ulvane::core::array_t;

class wint_nodes_test : public ::testing::Test {
protected:
    // GoogleTest runs this once, ahead of the first test of the suite, so the tests share one
    // registration and must not count on a fresh one.
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

// Built from the handle of t and not from a number, so it follows t wherever the integral moves
// it, as a weight or inside an exponent.
R square(const variable_t& t) { return identity(t) * identity(t); }

// The integral of t^2 e^-t over [0, 3] is 2 - 17 e^-3.
TEST_F(wint_nodes_test, a_weighted_integral_meets_its_closed_form_and_leaves_the_variable_alone) {
    const variable_t t("t");
    // The value 7 lies outside the range [0, 3], so finding it unchanged at the end shows that the
    // integration moved the carrier and not t.
    t.set_value(7.0);
    // With epsabs 0 the relative tolerance alone decides when the driver may stop.
    R f = weighted<in::wint_f_v_limp_h<21>>(exp(constant(-1.0) * identity(t)), square(t), t, P::make_from_value(0.0),
                                            P::make_from_value(3.0), tolerances(0.0, 1e-10));
    EXPECT_NEAR(f.getp()->evaluate(), 2.0 - 17.0 * std::exp(-3.0), 1e-13);
    // Checks the closed form itself against its decimal value, so that a slip in the expected
    // expression can't pass together with the same slip in the node.
    EXPECT_NEAR(2.0 - 17.0 * std::exp(-3.0), 1.153619837746313, 1e-15);
    EXPECT_TRUE(status(f).ok());
    EXPECT_EQ(status(f).message(), "");
    EXPECT_EQ(t.value(), 7.0);
    const auto& node = node_of<in::wint_f_v_limp_h<21>>(f);
    EXPECT_EQ(node.carrier().name(), "__wi_tau");
    EXPECT_FALSE(node.carrier().visible());
    // The carrier keeps the last abscissa it was given. Gauss-Kronrod abscissas lie strictly
    // inside the interval, hence the strict comparisons with 0 and 3.
    EXPECT_GT(node.carrier().value(), 0.0);
    EXPECT_LT(node.carrier().value(), 3.0);
    // The caller's variable, bound by the integral, and the carrier are reported only when all
    // are asked for.
    EXPECT_TRUE(f.get_variables().empty());
    // The flags are joined with what they held before, as the visit passes several variables and a
    // later one must not undo an earlier match.
    bool carrier_seen = false, variable_seen = false;
    f.getp()->visit_variables(
        [&](variable_t& v) {
            carrier_seen = carrier_seen || v.same_as(node.carrier());
            variable_seen = variable_seen || v.same_as(t);
        },
        true);
    EXPECT_TRUE(carrier_seen);
    EXPECT_TRUE(variable_seen);
}

// The integral of t e^-t over [0, u] is 1 - (1 + u) e^-u, a function of u alone: the node lists
// u and evaluates over it, one coordinate a point.
TEST_F(wint_nodes_test, a_node_is_evaluated_over_the_variables_it_lists) {
    const variable_t t("t"), u("u");
    // The quantity t is bound by the integral and drops out of the list, while u enters through
    // the upper limit alone, which is enough to have it listed.
    R f = weighted<in::wint_f_v_limf_h<31>>(identity(t) * exp(constant(-1.0) * identity(t)), constant(1.0), t,
                                            constant(0.0), identity(u), tolerances(0.0, 1e-12));
    const auto listed = f.get_variables();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].same_as(u));
    const auto exact = [](double b) { return 1.0 - (1.0 + b) * std::exp(-b); };
    // The single coordinate goes to u: at u = 2 the value is 1 - 3 e^-2, about 0.594.
    EXPECT_NEAR(f.getp()->evaluate_with({2.0}), exact(2.0), 1e-14);
    array_t<double> points(3);
    for (std::size_t i = 0; const double v : {0.5, 2.0, 4.0}) points[i++] = v;
    array_t<double> values(3);
    // With one variable listed a point takes one coordinate, so the input array has the same
    // length as the output.
    f.getp()->evaluate_array(points, values, false);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(values[i], exact(points[i]), 1e-14) << points[i];
}

// maxiter 0 is one rule application, 21 calls; unreachable tolerances make none.
TEST_F(wint_nodes_test, the_driver_calls_the_integrand_exactly_as_often_as_its_rule_says) {
    const variable_t t("t");
    int calls = 0;
    // The probe passes t's value on and counts the call, so the product being integrated is t
    // times t^2.
    R probe = test_functors::probe(t, [&](double) { ++calls; });
    R f = weighted<in::wint_f_v_limp_h<21>>(probe, square(t), t, P::make_from_value(0.0), P::make_from_value(3.0),
                                            tolerances(1e-10, 1e-10, 0));
    double abserr = 0.0, resabs = 0.0, resasc = 0.0;
    // The reference applies the same 21-point rule directly to x^3. The node forms x (x x) and the
    // lambda (x x) x; a floating-point product doesn't depend on the order of its two factors, so
    // both round alike and the results can be compared for equality.
    const double single = in::apply_gk_rule<in::gk_storage<21>>(
        std::function<double(double)>([](double x) { return x * x * x; }), 0.0, 3.0, abserr, resabs, resasc);
    EXPECT_EQ(f.getp()->evaluate(), single);
    EXPECT_EQ(calls, 21);
    EXPECT_TRUE(status(f).ok());
    EXPECT_EQ(status(f).abserr(), abserr);

    // The counter still holds the 21 calls from above and has to be cleared, or the check for no
    // calls would fail.
    calls = 0;
    set_setting(f, "maxiter", 200);
    // With both tolerances at 0 there is no error bound the driver could meet, so it gives up
    // before sampling and leaves the value 0 with a failed status, although maxiter would allow
    // 200 subintervals.
    set_setting(f, "epsabs", 0.0);
    set_setting(f, "epsrel", 0.0);
    EXPECT_EQ(f.getp()->evaluate(), 0.0);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(status(f).ok());
    EXPECT_EQ(status(f).message(), msg::tolerance_unreachable);
}

// maxiter 0 is one rule application. Its estimate of 1/sqrt(t) over [0, 1] (weight 1), which is
// 2, misses epsrel 1e-10 by far: no success.
TEST_F(wint_nodes_test, maxiter_zero_succeeds_only_within_the_tolerance) {
    const variable_t t("t");
    // The integrand has no finite value at t = 0, but the rule samples inside the interval and
    // never at its ends, so the evaluation yields a finite, inaccurate number.
    R f =
        weighted<in::wint_f_v_limp_h<21>>(constant(1.0) / sqrt(identity(t)), constant(1.0), t, P::make_from_value(0.0),
                                          P::make_from_value(1.0), tolerances(0.0, 1e-10, 0));
    const double value = f.getp()->evaluate();
    // The last argument is the error the settings allow: epsrel 1e-10 times the exact value 2
    // gives 2e-10.
    EXPECT_TRUE(ulvane::test::keeps_its_promises(value, status(f).abserr(), status(f).ok(), 2.0, 2e-10));
    EXPECT_FALSE(status(f).ok());
    EXPECT_EQ(status(f).message(), msg::one_iteration_insufficient);
}

// With the weight 1 the products are the integrand's values, so the driver takes the same steps.
TEST_F(wint_nodes_test, a_weight_of_one_gives_the_plain_integral_bit_for_bit_and_limits_act_as_the_driver_says) {
    const variable_t t("t");
    const R f = exp(constant(-2.0) * square(t)) * identity(t);
    // The pairs are the limits in order, reversed and equal. The closed form below covers the
    // three: it changes sign when a and b swap, and is 0 for a = b.
    for (const auto& [a, b] : std::vector<std::pair<double, double>>{{0.0, 2.5}, {2.5, 0.0}, {1.0, 1.0}}) {
        const settings_t s = tolerances(1e-12, 1e-12);
        // Both nodes get the same function, limits, rule and settings, which leaves the weight as
        // the sole difference between them.
        R plain = integral<in::agk_f_v_limp_h<31>>(f, t, P::make_from_value(a), P::make_from_value(b), s);
        R w = weighted<in::wint_f_v_limp_h<31>>(f, constant(1.0), t, P::make_from_value(a), P::make_from_value(b), s);
        const double value = w.getp()->evaluate();
        // Equality is asked for and not closeness: a product with 1 is exact, so the two drivers
        // see identical samples and make identical decisions.
        EXPECT_EQ(value, plain.getp()->evaluate()) << a << " " << b;
        EXPECT_EQ(status(w).abserr(), status(plain).abserr());
        EXPECT_TRUE(status(w).ok());
        EXPECT_NEAR(value, (std::exp(-2.0 * a * a) - std::exp(-2.0 * b * b)) / 4.0, 1e-13) << a << " " << b;
    }
    // Equal limits have to give exactly 0 with an error of exactly 0 under another rule too, here
    // the 7-point one.
    R equal = weighted<in::wint_f_v_limp_h<7>>(f, constant(1.0), t, P::make_from_value(1.0), P::make_from_value(1.0),
                                               tolerances(1e-12, 1e-12));
    EXPECT_EQ(equal.getp()->evaluate(), 0.0);
    EXPECT_EQ(status(equal).abserr(), 0.0);
}

// Functor limits are evaluated at the point; over a parameter, every kind agrees.
TEST_F(wint_nodes_test, every_real_kind_and_rule_meets_the_closed_form) {
    const double exact = 2.0 - 17.0 * std::exp(-3.0);
    const settings_t s = tolerances(0.0, 1e-11);
    // The generic lambda runs once for each rule size N, so a size that isn't instantiated for one
    // of the four kinds stops the build and not just the test.
    for_each_rule([&]<std::size_t N>() {
        const variable_t t("t"), y("y");
        R a = weighted<in::wint_f_v_limf_h<N>>(exp(constant(-1.0) * identity(t)), square(t), t, constant(0.0),
                                               identity(y), s);
        // The upper limit is the functor y, so the coordinate 3 passed here completes the range
        // [0, 3].
        EXPECT_NEAR(a.getp()->evaluate_with({3.0}), exact, 1e-12) << N;
        // p starts at 0.5, inside the range of integration, and is checked for that same value at
        // the end of the pass: three integrals over p must leave it alone.
        P p = free_parameter("p", 0.5);
        const R fp = exp(constant(-1.0) * of_parameter(p)), wp = of_parameter(p) * of_parameter(p);
        R b = weighted<in::wint_f_p_limp_h<N>>(fp, wp, p, P::make_from_value(0.0), P::make_from_value(3.0), s);
        EXPECT_NEAR(b.getp()->evaluate(), exact, 1e-12) << N;
        R c = weighted<in::wint_f_p_limf_h<N>>(fp, wp, p, constant(0.0), identity(y), s);
        EXPECT_NEAR(c.getp()->evaluate_with({3.0}), exact, 1e-12) << N;
        // In this kind the integrand, the weight, the quantity and the limits are parameters, and
        // the result is itself a parameter, read with get_value in place of evaluate.
        P d = weighted<in::wint_p_h<N>>(exp(P::make_from_value(-1.0) * p), p * p, p, P::make_from_value(0.0),
                                        free_parameter("b", 3.0), s);
        EXPECT_NEAR(d.getp()->get_value(), exact, 1e-12) << N;
        // The raw value has to be the computed integral as well, not a stored number that lags
        // behind.
        EXPECT_EQ(d.getp()->get_raw_value(), d.getp()->get_value());
        EXPECT_EQ(p.getp()->get_raw_value(), 0.5) << N;
        EXPECT_TRUE(status(b).ok() && status(c).ok() && status(d).ok()) << N;
    });
}

// The integral of e^(3it) (1 + it) over [0, pi] is -pi/3 + 4i/9; the weight is evaluated first.
TEST_F(wint_nodes_test, a_complex_product_is_integrated_part_by_part) {
    const variable_t t("t");
    std::vector<char> order;
    // The two probes write to one log, which turns the order of sampling into a string of the
    // letters f and w.
    R tf = test_functors::probe(t, [&](double) { order.push_back('f'); });
    R tw = test_functors::probe(t, [&](double) { order.push_back('w'); });
    const C f = exp(constant(complex(0.0, 3.0)) * tf);
    // The weight 1 + it is complex too, so the real and imaginary parts of the product mix those
    // of both factors: integrating the parts of f with a real weight would not give this result.
    const C w = constant(complex(1.0)) + constant(complex(0.0, 1.0)) * tw;
    C g = weighted<in::wint_cf_v_limp_h>(f, w, t, P::make_from_value(0.0), P::make_from_value(std::numbers::pi),
                                         tolerances(0.0, 1e-12));
    const complex value = g.getp()->evaluate();
    EXPECT_NEAR(value.real(), -std::numbers::pi / 3.0, 1e-13);
    EXPECT_NEAR(value.imag(), 4.0 / 9.0, 1e-13);
    EXPECT_TRUE(status(g).ok());
    // Each rule application takes the weight's block first: its 15 samples, then the integrand's.
    ASSERT_GE(order.size(), 30u);
    // Counting 15 of one letter among the first 15 entries proves a whole block: samples taken in
    // turn would give 7 or 8 of them here.
    EXPECT_EQ(std::count(order.begin(), order.begin() + 15, 'w'), 15);
    EXPECT_EQ(std::count(order.begin() + 15, order.begin() + 30, 'f'), 15);

    const variable_t y("y");
    // Reuses f and w with functor limits. The probes go on writing to the log, which is no longer
    // looked at from here on.
    C h = weighted<in::wint_cf_v_limf_h>(f, w, t, constant(0.0), identity(y), tolerances(0.0, 1e-12));
    const complex at_pi = h.getp()->evaluate_with({std::numbers::pi});
    EXPECT_NEAR(std::abs(at_pi - value), 0.0, 1e-13);
}

// A sharp peak in one part only, over too few subintervals: the message names that part.
TEST_F(wint_nodes_test, the_complex_status_names_the_failing_parts) {
    const variable_t t("t");
    // The peak stands at t = 1.3 and falls to 1/e within 0.05, so three subintervals of [0, 3]
    // can't resolve it to a relative 1e-12.
    const R peak = exp(constant(-400.0) * (identity(t) + constant(-1.3)) * (identity(t) + constant(-1.3)));
    const C one = constant(complex(1.0));
    // Fixes the weight at 1 and maxiter at 3, so the integrand alone decides which part fails.
    const auto integral_of = [&](const C& f) {
        return weighted<in::wint_cf_v_limp_h>(f, one, t, P::make_from_value(0.0), P::make_from_value(3.0),
                                              tolerances(0.0, 1e-12, 3));
    };
    // The real part is the constant 1, which the rule integrates exactly, and the peak sits in the
    // imaginary part alone.
    C imag_only = integral_of(one + constant(complex(0.0, 1.0)) * peak);
    imag_only.getp()->evaluate();
    EXPECT_FALSE(status(imag_only).ok());
    EXPECT_EQ(status(imag_only).message(), std::string("imag: ") + msg::subdivisions_reached);
    // The factor 1 + i puts the same peak into both parts, so both fail and the message joins
    // their texts with a semicolon, real first.
    C both = integral_of(constant(complex(1.0, 1.0)) * peak);
    both.getp()->evaluate();
    EXPECT_EQ(status(both).message(),
              std::string("real: ") + msg::subdivisions_reached + "; imag: " + msg::subdivisions_reached);
    // A success afterwards leaves no message.
    set_setting(both, "maxiter", 1000);
    const complex value = both.getp()->evaluate();
    EXPECT_TRUE(status(both).ok());
    EXPECT_EQ(status(both).message(), "");
    // The closed form is that of the whole line. The nearer limit is 1.3 away from the peak, where
    // the integrand is e^-676, so the cut tails don't show in a double.
    EXPECT_NEAR(value.real(), std::sqrt(std::numbers::pi / 400.0), 1e-12);
    // The two parts are built from the same samples and have to agree to the last bit.
    EXPECT_EQ(value.real(), value.imag());
}

// The status after a failure: not ok with the error's text, and a success clears it.
TEST_F(wint_nodes_test, an_exception_leaves_the_status_not_ok_and_a_success_clears_the_message) {
    const variable_t t("t");
    // The probe holds this flag by reference, so the tests below switch the failure on and off
    // without building the node again, which would give it a new status.
    bool fail = false;
    R probe = test_functors::probe(t, [&](double) {
        if (fail) throw std::runtime_error("weight failed");
    });
    // The probe is the weight here and yields t, so the product is t^2 and the integral over [0,
    // 2] is 8/3.
    R f = weighted<in::wint_f_v_limp_h<15>>(identity(t), probe, t, P::make_from_value(0.0), P::make_from_value(2.0),
                                            tolerances(1e-10, 1e-10, 10));
    // A narrow peak at 0 with maxiter 1 fails through its tolerance and not through an exception;
    // it shows that this kind of message is cleared as well.
    R peak =
        weighted<in::wint_f_v_limp_h<15>>(exp(constant(-400.0) * square(t)), constant(1.0), t, P::make_from_value(-1.0),
                                          P::make_from_value(2.0), tolerances(0.0, 1e-12, 1));
    peak.getp()->evaluate();
    EXPECT_EQ(status(peak).message(), msg::one_iteration_insufficient);
    set_setting(peak, "maxiter", 500);
    peak.getp()->evaluate();
    EXPECT_EQ(status(peak).message(), "");
    EXPECT_TRUE(status(peak).ok());

    fail = true;
    // The exception reaches the caller with its type unchanged, and its text is kept in the status
    // on the way out.
    EXPECT_THROW(f.getp()->evaluate(), std::runtime_error);
    EXPECT_FALSE(status(f).ok());
    EXPECT_EQ(status(f).message(), "weight failed");
    fail = false;
    // The same node works again after the failure: nothing of the interrupted evaluation may spoil
    // the next one.
    EXPECT_NEAR(f.getp()->evaluate(), 8.0 / 3.0, 1e-12);
    EXPECT_EQ(status(f).message(), "");

    R wrong = f;
    // Puts an int where the node expects a double, so reading the tolerance throws. The status has
    // to be not ok for an error raised while the settings are read, not just for one from the
    // integrand.
    replace_setting(wrong, "epsabs", setting_t::make_bound_int("epsabs", 0, 0, 1, "", false));
    EXPECT_THROW(wrong.getp()->evaluate(), std::bad_variant_access);
    EXPECT_FALSE(status(wrong).ok());
}

// Over a parameter, every abscissa tells the carrier's listeners; the caller's parameter and
// the carrier are no parameters of the node.
TEST_F(wint_nodes_test, an_integral_over_a_parameter_moves_its_carrier_with_an_event_per_abscissa) {
    P p = free_parameter("p", 0.25), a = free_parameter("a", 0.0), b = free_parameter("b", 2.0);
    // With maxiter 0 the 15-point rule is applied once, so the number of events is known in
    // advance: 15, one for each abscissa.
    R f = weighted<in::wint_f_p_limp_h<15>>(of_parameter(p), constant(1.0), p, a, b, tolerances(0.0, 1e-10, 0));
    const auto& node = node_of<in::wint_f_p_limp_h<15>>(f);
    int on_carrier = 0, on_p = 0;
    const auto carrier_listener = node.carrier().bind(101, [&] { ++on_carrier; });
    const auto p_listener = p.bind(101, [&] { ++on_p; });
    EXPECT_NEAR(f.getp()->evaluate(), 2.0, 1e-14);
    EXPECT_EQ(on_carrier, 15);
    // The caller's p isn't used as the moving quantity, so its listeners hear nothing and its
    // value stays at 0.25.
    EXPECT_EQ(on_p, 0);
    EXPECT_EQ(p.getp()->get_raw_value(), 0.25);
    EXPECT_EQ(node.carrier().getp()->get_name(), "__wi_tau");
    EXPECT_FALSE(node.carrier().getp()->is_visible());
    const auto listed = f.get_parameters();
    // The limits a and b are what is left, in the order lower, upper.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].get_hash_int(), a.get_hash_int());
    EXPECT_EQ(listed[1].get_hash_int(), b.get_hash_int());

    // The parameter-valued kind: c (b - a) for a free integrand c and the weight 1.
    P c = free_parameter("c", 2.5);
    // The integrand doesn't depend on p, so over [1, 2] the integral is 2.5 (2 - 1) = 2.5.
    P g = weighted<in::wint_p_h<7>>(c, P::make_from_value(1.0), p, P::make_from_value(1.0), b, tolerances(0.0, 1e-12));
    EXPECT_NEAR(g.getp()->get_value(), 2.5, 1e-14);
    EXPECT_TRUE(status(g).ok());

    // The quantity p * p is an expression and not a free parameter; there is no value to move
    // along the abscissas, so the construction itself refuses it.
    EXPECT_THROW(weighted<in::wint_f_p_limp_h<15>>(of_parameter(p), constant(1.0), p * p, P::make_from_value(0.0), b,
                                                   tolerances(0.0, 1e-10)),
                 ulvane::ulvane_exc);
}

TEST_F(wint_nodes_test, settings_and_children_are_visited_in_their_order) {
    const variable_t t("t"), y("y");
    R lower = constant(0.0), upper = identity(y);
    // The upper limit is the variable y and the others are constants, so the four children are
    // four distinct nodes and their order can be told from their addresses.
    R g = weighted<in::wint_f_v_limf_h<7>>(identity(t), constant(2.0), t, lower, upper, tolerances(1e-10, 0.0));
    std::vector<std::string> names;
    g.visit_settings([&](setting_t& s) { names.push_back(s.getp()->get_name()); }, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Notes", "epsabs", "epsrel", "maxiter"}));
    const auto& node = node_of<in::wint_f_v_limf_h<7>>(g);
    std::vector<const void*> children;
    // The children are compared by the address of the node behind each handle, which shows that
    // the visit passes the node's own members. Their order is limits first, then integrand and
    // weight, unlike that of the construction, where the limits come last.
    g.getp()->iterate_children([&](auto* child) { children.push_back(dynamic_cast<const R*>(child)->getp()); }, 0);
    EXPECT_EQ(children, (std::vector<const void*>{node.lower().getp(), node.upper().getp(), node.integrand().getp(),
                                                  node.weight().getp()}));
    P p = free_parameter("p", 0.0);
    // One parameter serves as integrand, weight and quantity, so the integral of p^2 over [0, 1]
    // is 1/3: the carrier has to replace p in both factors.
    P h = weighted<in::wint_p_h<7>>(p, p, p, P::make_from_value(0.0), P::make_from_value(1.0), tolerances(0.0, 1e-10));
    names.clear();
    // The visitor appends, so the list was cleared first. A parameter-valued node asked directly
    // passes the three settings of the integral, without a name or notes.
    h.getp()->visit_settings([&](setting_t& s) { names.push_back(s.getp()->get_name()); }, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"epsabs", "epsrel", "maxiter"}));
    EXPECT_NEAR(h.getp()->get_value(), 1.0 / 3.0, 1e-14);
}

// A copy integrates on a carrier, settings, status and workspace of its own, sharing the
// caller's variable and free limits.
TEST_F(wint_nodes_test, a_copy_shares_only_what_evaluation_reads) {
    const variable_t t("t");
    P upper = free_parameter("b", 1.0);
    R f = weighted<in::wint_f_v_limp_h<21>>(identity(t), identity(t), t, P::make_from_value(0.0), upper,
                                            tolerances(1e-12, 1e-12));
    // Evaluating first gives the source a good status and a carrier away from 0, so that a copy
    // which took these over would be noticed below.
    f.getp()->evaluate();
    R copy(ulvane::core::deep_copy, f);
    // A copy of a copy is made to see that a clone can itself be the source: its carrier has to be
    // replaced once more and not shared with the first copy.
    R copy_of_copy(ulvane::core::deep_copy, copy);
    const auto& source = node_of<in::wint_f_v_limp_h<21>>(f);
    const auto& clone = node_of<in::wint_f_v_limp_h<21>>(copy);
    const auto& second = node_of<in::wint_f_v_limp_h<21>>(copy_of_copy);
    EXPECT_FALSE(clone.carrier().same_as(source.carrier()));
    EXPECT_FALSE(second.carrier().same_as(clone.carrier()));
    EXPECT_EQ(clone.carrier().name(), "__wi_tau");
    EXPECT_FALSE(clone.carrier().visible());
    // The carrier of a copy starts at 0 and not at the source's last abscissa.
    EXPECT_EQ(clone.carrier().value(), 0.0);
    EXPECT_TRUE(clone.quantity().same_as(t));
    // A status describes an evaluation of its own node; the copy has had none, so it isn't ok
    // although the source's is.
    EXPECT_FALSE(status(copy).ok());
    EXPECT_EQ(status(copy).abserr(), 0.0);
    const double source_cell = source.carrier().value();
    // Moving the shared limit from 1 to 2 after the copies were made changes their integral of t^2
    // from 1/3 to 8/3, which proves that the limit isn't duplicated.
    upper.getp()->set_raw_value(2.0, true);
    EXPECT_NEAR(copy.getp()->evaluate(), 8.0 / 3.0, 1e-13);
    // The source's carrier must stand still while the copy integrates; a shared one would let two
    // evaluations overwrite each other's abscissas.
    EXPECT_EQ(source.carrier().value(), source_cell);
    EXPECT_NEAR(copy_of_copy.getp()->evaluate(), 8.0 / 3.0, 1e-13);

    set_setting(copy, "epsrel", 0.5);
    // Returns the address of the named setting, or null when the node has none of that name. Two
    // addresses tell two settings apart even when their values agree.
    const auto setting_named = [](R& h, const std::string& name) {
        const void* found = nullptr;
        h.visit_settings(
            [&](setting_t& s) {
                if (s.getp()->get_name() == name) found = s.getp();
            },
            0);
        return found;
    };
    EXPECT_NE(setting_named(f, "epsrel"), setting_named(copy, "epsrel"));
    std::vector<double> epsrel;
    f.visit_settings(
        [&](setting_t& s) {
            if (s.getp()->get_name() == "epsrel") epsrel.push_back(s.get_double_value());
        },
        0);
    // The source still has exactly one epsrel with its old value, after the copy's was set to 0.5.
    EXPECT_EQ(epsrel, (std::vector<double>{1e-12}));

    // A tolerance outside [0, 1] cannot be copied; the source keeps working.
    replace_setting(f, "epsrel", tolerance("epsrel", 2.0));
    // A copy rebuilds its settings with their bounds, and the value 2 breaks the bound of 1. The
    // message is compared by its end, so a prefix in front of it doesn't matter.
    try {
        R refused(ulvane::core::deep_copy, f);
        ADD_FAILURE() << "copied";
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_TRUE(std::string(error.what()).ends_with("Setting epsrel: Initial value is out of boundaries"))
            << error.what();
    }
    // The refused tolerance of 2 is still in the source. The result is accurate all the same,
    // because the 21-point rule integrates the polynomial t^2 exactly up to rounding.
    EXPECT_NEAR(f.getp()->evaluate(), 8.0 / 3.0, 1e-12);
}

TEST_F(wint_nodes_test, a_copy_of_each_kind_computes_what_its_source_computes) {
    P p = free_parameter("p", 0.0);
    const settings_t s = tolerances(0.0, 1e-12);
    R f = weighted<in::wint_f_p_limf_h<51>>(of_parameter(p), of_parameter(p), p, constant(0.0), constant(2.0), s);
    R fc(ulvane::core::deep_copy, f);
    // A copy takes the same steps on its own carrier, so the two values are equal and not merely
    // close.
    EXPECT_EQ(fc.getp()->evaluate(), f.getp()->evaluate());
    EXPECT_NE(node_of<in::wint_f_p_limf_h<51>>(fc).carrier().get_hash_int(),
              node_of<in::wint_f_p_limf_h<51>>(f).carrier().get_hash_int());
    // The product is p times p^2, and p^3 over [0, 2] integrates to 4.
    P g = weighted<in::wint_p_h<61>>(p, p * p, p, P::make_from_value(0.0), P::make_from_value(2.0), s);
    P gc(ulvane::core::deep_copy, g);
    EXPECT_NE(gc.getp(), g.getp());
    EXPECT_NEAR(gc.getp()->get_value(), 4.0, 1e-13);
    EXPECT_EQ(gc.getp()->get_value(), g.getp()->get_value());
    const variable_t t("t");
    // The product is 2i t^2, whose integral over [0, 3] is 18i: the result comes wholly from the
    // product of an imaginary and a real factor.
    C h = weighted<in::wint_cf_v_limf_h>(constant(complex(0.0, 1.0)) * identity(t),
                                         constant(complex(2.0)) * identity(t), t, constant(0.0), constant(3.0), s);
    C hc(ulvane::core::deep_copy, h);
    EXPECT_EQ(hc.getp()->evaluate(), h.getp()->evaluate());
    EXPECT_NEAR(hc.getp()->evaluate().imag(), 18.0, 1e-12);
}

// Each worker integrates on its own copy, so the values are those of the serial evaluation.
TEST_F(wint_nodes_test, parallel_evaluation_equals_serial_bit_for_bit) {
    const variable_t t("t"), y("y");
    // y enters in three places, the exponent, the weight and the upper limit, so a worker that
    // read another worker's y would give a visibly different value.
    R f = weighted<in::wint_f_v_limf_h<31>>(exp(constant(-1.0) * square(t) * identity(y)), identity(t) + identity(y), t,
                                            constant(0.0), identity(y), tolerances(0.0, 1e-9, 500));
    // A node that was saved and loaded goes through the same checks, so its rebuilt carrier and
    // settings are tried with several threads too.
    R g = loaded<R>(saved(f));
    array_t<double> points(400);
    // The points run from 0.01 to 4 in steps of 0.01; index 99 is y = 1, the one compared with the
    // closed form at the end.
    for (std::size_t k = 0; k < points.size(); ++k) points[k] = 0.01 * static_cast<double>(k + 1);
    for (R* h : {&f, &g}) {
        array_t<double> serial(points.size()), parallel(points.size());
        // The serial pass gives the reference, and the same node then repeats the work on four
        // threads, with the same points and an output array of its own.
        h->getp()->set_num_threads(1);
        h->getp()->evaluate_array(points, serial, false);
        h->getp()->set_num_threads(4);
        h->getp()->evaluate_array(points, parallel, false);
        // Stops at the first point that differs, so a broken parallel pass doesn't report up to
        // 400 times.
        for (std::size_t k = 0; k < points.size(); ++k) ASSERT_EQ(serial[k], parallel[k]) << "point " << k;
        // At y = 1: the integral of (t + 1) e^-t^2 over [0, 1].
        EXPECT_NEAR(serial[99], (1.0 - std::exp(-1.0)) / 2.0 + std::sqrt(std::numbers::pi) * std::erf(1.0) / 2.0, 1e-8);
    }
}

}  // namespace
