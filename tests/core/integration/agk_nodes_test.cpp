// Adaptive Gauss-Kronrod integral nodes: values against closed forms, the hidden quantity of
// integration, copies, settings, status, events and parallel evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/functor/test_functors.h"
#include "core/integration/integral_fixture.h"
#include "support/promises.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/integration/gk_rule.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace integral_fixture;
namespace msg = in::messages;
using ulvane::core::array_t;

// The registration runs once, before the first test of this suite, so the tests that save and load
// nodes need no setup of their own.
class agk_nodes_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

// The integral of x*y over [0, 1] is y/2, so it depends on y alone, and y = 3 gives 1.5.
TEST_F(agk_nodes_test, an_integral_over_x_is_a_functor_of_the_other_variables_and_leaves_x_alone) {
    const variable_t x("x"), y("y");
    // 7 lies outside [0, 1], so an evaluation that wrote its abscissae into the caller's x would
    // show in the check of x below.
    x.set_value(7.0);
    R f = integral<in::agk_f_v_limp_h<15>>(identity(x) * identity(y), x, P::make_from_value(0.0),
                                           P::make_from_value(1.0), tolerances(1e-12, 1e-12));
    const auto variables = f.get_variables();
    // The list holds y alone because x is bound by the integration; evaluate_with therefore takes
    // exactly one value.
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_TRUE(variables[0].same_as(y));
    EXPECT_NEAR(f.getp()->evaluate_with({3.0}), 1.5, 1e-14);
    EXPECT_TRUE(status(f).ok());
    EXPECT_EQ(status(f).message(), "");
    EXPECT_EQ(x.value(), 7.0);
    // Unlike x, y is an argument of the functor, and evaluate_with leaves the value it was given
    // in the caller's variable.
    EXPECT_EQ(y.value(), 3.0);
    // The node's own cell holds the last abscissa.
    const auto& node = dynamic_cast<const in::agk_f_v_limp_h<15>&>(*f.getp());
    // The bounds on the cell are strict because Gauss-Kronrod abscissae lie inside the interval
    // and never on its ends.
    EXPECT_FALSE(node.quantity().visible());
    EXPECT_GT(node.quantity().value(), 0.0);
    EXPECT_LT(node.quantity().value(), 1.0);
}

// maxiter 0 is one rule application. Its estimate of 1/sqrt(t) over [0, 1], which is 2, misses
// epsrel 1e-10 by far: no success.
TEST_F(agk_nodes_test, maxiter_zero_succeeds_only_within_the_tolerance) {
    const variable_t t("t");
    // The integrand is infinite at t = 0, but the rule samples interior points only, so the single
    // application still gives a finite value.
    R f = integral<in::agk_f_v_limp_h<21>>(constant(1.0) / sqrt(identity(t)), t, P::make_from_value(0.0),
                                           P::make_from_value(1.0), tolerances(0.0, 1e-10, 0));
    const double value = f.getp()->evaluate();
    // The last two arguments are the exact integral 2 and the error allowed for it, epsrel times
    // 2, that is 2e-10.
    EXPECT_TRUE(ulvane::test::keeps_its_promises(value, status(f).abserr(), status(f).ok(), 2.0, 2e-10));
    EXPECT_FALSE(status(f).ok());
    EXPECT_EQ(status(f).message(), msg::one_iteration_insufficient);
    // This pins the 21-point estimate itself: it is about 0.032 below 2, a relative error near
    // 1.6e-2 against the 1e-10 asked for.
    EXPECT_NEAR(value, 1.9675257148795668, 1e-14);
}

// exp(-x^2) over [-3, 3] and t exp(-t) over [0, 5], with every rule, for every real kind: over a
// variable with parameter and with functor limits, over a parameter, and as a parameter.
TEST_F(agk_nodes_test, every_rule_and_kind_meets_closed_forms) {
    const double gauss = std::sqrt(std::numbers::pi) * std::erf(3.0);
    // An antiderivative of t exp(-t) is -(t + 1) exp(-t), which is -6 exp(-5) at 5 and -1 at 0;
    // the difference is 1 - 6 exp(-5), about 0.96.
    const double gamma = 1.0 - 6.0 * std::exp(-5.0);
    settings_t s = tolerances(1e-13, 1e-13);
    // The value, the ok flag and the reported error are checked together, since a right value with
    // a failed status, or the reverse, would be wrong too. The bound 1e-12 is ten times the
    // requested 1e-13, which leaves room for rounding.
    const auto expect = [](double value, const in::quad_status_t& st, double exact, const char* what, int n) {
        EXPECT_NEAR(value, exact, 1e-12) << what << " rule " << n;
        EXPECT_TRUE(st.ok()) << what << " rule " << n << ": " << st.message();
        EXPECT_LE(st.abserr(), 1e-12) << what << " rule " << n;
    };
    // The rule size arrives as a template argument because it is part of the node type, so the
    // whole body is instantiated for each size.
    for_each_rule([&]<std::size_t N>() {
        const variable_t x("x");
        R gx = exp(constant(-1.0) * identity(x) * identity(x));
        R tx = identity(x) * exp(constant(-1.0) * identity(x));
        R a = integral<in::agk_f_v_limp_h<N>>(gx, x, P::make_from_value(-3.0), P::make_from_value(3.0), s);
        expect(a.getp()->evaluate(), status(a), gauss, "variable, parameter limits", N);
        R b = integral<in::agk_f_v_limf_h<N>>(tx, x, constant(0.0), constant(5.0), s);
        expect(b.getp()->evaluate(), status(b), gamma, "variable, functor limits", N);

        P p = free_parameter("p", 0.0);
        R gp = exp(constant(-1.0) * of_parameter(p) * of_parameter(p));
        R c = integral<in::agk_f_p_limp_h<N>>(gp, p, P::make_from_value(-3.0), P::make_from_value(3.0), s);
        expect(c.getp()->evaluate(), status(c), gauss, "parameter, parameter limits", N);
        R tp = of_parameter(p) * exp(constant(-1.0) * of_parameter(p));
        R d = integral<in::agk_f_p_limf_h<N>>(tp, p, constant(0.0), constant(5.0), s);
        expect(d.getp()->evaluate(), status(d), gamma, "parameter, functor limits", N);

        // Here the integrand is a parameter expression and so is the result, which is why it is
        // read with get_value() and not with evaluate().
        P q = p * exp(P::make_from_value(-1.0) * p);
        P e = integral<in::agk_p_h<N>>(q, p, P::make_from_value(0.0), P::make_from_value(5.0), s);
        expect(e.getp()->get_value(), status(e), gamma, "parameter-valued", N);
        // p still has the 0.0 it was made with after three integrals over it, so the abscissae
        // went to the nodes' own quantities.
        EXPECT_EQ(p.getp()->get_raw_value(), 0.0) << "the caller's parameter moved";
    });
}

// exp(3it)(1 + it) over [0, pi]: F(t) = exp(ut)(1/u + i(t/u - 1/u^2)) with u = 3i.
TEST_F(agk_nodes_test, a_complex_integrand_is_integrated_part_by_part) {
    const complex i(0.0, 1.0), u(0.0, 3.0);
    const auto antiderivative = [&](double t) { return std::exp(u * t) * (1.0 / u + i * (t / u - 1.0 / (u * u))); };
    // With u = 3i, exp(u pi) = -1, 1/u = -i/3 and 1/u^2 = -1/9. That gives F(pi) = -pi/3 + 2i/9
    // and F(0) = -2i/9, so the integral is -pi/3 + 4i/9, the two numbers checked separately below.
    const complex exact = antiderivative(std::numbers::pi) - antiderivative(0.0);
    const variable_t t("t");
    C f = exp(constant(u) * identity(t)) * (constant(complex(1.0)) + constant(i) * identity(t));
    C g = integral<in::agk_cf_v_limp_h>(f, t, P::make_from_value(0.0), P::make_from_value(std::numbers::pi),
                                        tolerances(1e-12, 0.0));
    const complex value = g.getp()->evaluate();
    EXPECT_NEAR(value.real(), -std::numbers::pi / 3.0, 1e-12);
    EXPECT_NEAR(value.imag(), 4.0 / 9.0, 1e-12);
    EXPECT_NEAR(std::abs(value - exact), 0.0, 1e-12);
    EXPECT_TRUE(status(g).ok()) << status(g).message();
    EXPECT_EQ(status(g).message(), "");
    // t is bound and both limits are plain values, so nothing is left to vary.
    EXPECT_TRUE(g.get_variables().empty());
    fn::gpu_codegen_context_t context;
    try {
        // The result has no GPU form for complex values, so emission has to throw; ADD_FAILURE
        // catches the case where it returns normally, which the catch block alone would let pass.
        emitted(g, context);
        ADD_FAILURE() << "emitted";
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_STREQ(error.what(), "GPU JIT does not support complex AGK integration handlers");
    }
}

// The pass errors combine as a modulus: with f = (3 + 4i) g the combined error is that of the real
// nodes over 3g and 4g, sqrt(e3^2 + e4^2), about 5 times that of g; both parts failing name both.
TEST_F(agk_nodes_test, the_complex_status_combines_both_passes) {
    const variable_t t("t");
    R gt = exp(identity(t) * identity(t));
    // A tolerance of 1e-300 with maxiter 0 stops after one rule application and still reports its
    // error estimate. Zero for both tolerances would not do here: that is refused as unreachable,
    // as the node h below shows.
    settings_t single = tolerances(1e-300, 0.0, 0);
    const auto single_error = [&](R integrand) {
        R node =
            integral<in::agk_f_v_limp_h<15>>(integrand, t, P::make_from_value(0.0), P::make_from_value(2.0), single);
        node.getp()->evaluate();
        return status(node).abserr();
    };
    // The errors for 3g and 4g come from nodes of their own and not from 3e and 4e, because the
    // comparison below is exact and the rounding must be the same as in the two complex passes.
    const double e = single_error(gt), e3 = single_error(constant(3.0) * gt), e4 = single_error(constant(4.0) * gt);
    ASSERT_GT(e, 0.0);
    C f = constant(complex(3.0, 4.0)) * gt;
    C g = integral<in::agk_cf_v_limp_h>(f, t, P::make_from_value(0.0), P::make_from_value(2.0), single);
    g.getp()->evaluate();
    EXPECT_EQ(status(g).abserr(), std::sqrt(e3 * e3 + e4 * e4));
    // The factor is sqrt(3^2 + 4^2) = 5. It holds up to rounding only, hence the tolerance here
    // and none in the line above.
    EXPECT_NEAR(status(g).abserr(), 5.0 * e, 1e-9 * e);
    EXPECT_DOUBLE_EQ(in::combined_abserr(3e-10, 4e-10), 5e-10);

    // Both tolerances are zero, so each pass is refused and the node returns 0 with a status that
    // is not ok.
    C h = integral<in::agk_cf_v_limp_h>(f, t, P::make_from_value(0.0), P::make_from_value(2.0), tolerances(0.0, 0.0));
    EXPECT_EQ(h.getp()->evaluate(), complex(0.0));
    EXPECT_FALSE(status(h).ok());
    // The first comparison ties the text to the message constants, the second spells it out, so
    // that a changed constant is noticed as well.
    EXPECT_EQ(status(h).message(),
              std::string("real: ") + msg::tolerance_unreachable + "; imag: " + msg::tolerance_unreachable);
    EXPECT_EQ(status(h).message(),
              "real: tolerance cannot be achieved with given epsabs and epsrel; "
              "imag: tolerance cannot be achieved with given epsabs and epsrel");

    // The real part of i g is zero throughout and meets its tolerance at once, so the message
    // names the imaginary pass alone.
    C only_imag = integral<in::agk_cf_v_limp_h>(constant(complex(0.0, 1.0)) * gt, t, P::make_from_value(0.0),
                                                P::make_from_value(2.0), tolerances(1e-12, 0.0, 1));
    only_imag.getp()->evaluate();
    EXPECT_EQ(status(only_imag).message(), std::string("imag: ") + msg::one_iteration_insufficient);
}

// Each part's error just within epsabs: a real node with that tolerance is ok, the complex node
// is not, because the modulus of the two is about 1.27 epsabs.
TEST_F(agk_nodes_test, a_complex_integral_is_ok_only_when_the_modulus_of_its_error_is) {
    const variable_t t("t");
    R gt = exp(identity(t) * identity(t));
    double abserr = 0.0, resabs = 0.0, resasc = 0.0;
    // The rule is applied directly to the same integrand and interval to learn the error estimate
    // the nodes will get; the tolerance below is built from it.
    in::apply_gk_rule<in::gk_storage<15>>([](double x) { return std::exp(x * x); }, 0.0, 2.0, abserr, resabs, resasc);
    // QUADPACK's first acceptance test turns down an error equal to resasc even when it is within
    // the tolerance. The assertion keeps this example out of that case, which would make the real
    // node fail for another reason.
    ASSERT_NE(abserr, resasc);
    // Dividing by 0.9 sets epsabs to about 1.11 times the error, so one application satisfies a
    // single real pass. For two equal parts the modulus is 1.414 times the error, which exceeds
    // it.
    settings_t s = tolerances(abserr / 0.9, 0.0);
    R real_node = integral<in::agk_f_v_limp_h<15>>(gt, t, P::make_from_value(0.0), P::make_from_value(2.0), s);
    real_node.getp()->evaluate();
    EXPECT_TRUE(status(real_node).ok());
    // Multiplying by 1 + i makes both parts equal to the real integrand, so each pass has the
    // error computed above.
    C g = integral<in::agk_cf_v_limp_h>(constant(complex(1.0, 1.0)) * gt, t, P::make_from_value(0.0),
                                        P::make_from_value(2.0), s);
    g.getp()->evaluate();
    EXPECT_NEAR(status(g).abserr(), std::sqrt(2.0) * abserr, 1e-15 * abserr);
    EXPECT_FALSE(status(g).ok());
    // Neither pass failed by itself, so the message carries no "real:" or "imag:" prefix and has a
    // text of its own.
    EXPECT_EQ(status(g).message(), msg::complex_tolerance_missed);
}

// The integral of p over [0, 10] is 50, taken once as a functor and once as a parameter. Observers
// on the results, on the caller's p and on the node's own quantity count what the evaluation lets
// out.
TEST_F(agk_nodes_test, an_integral_over_a_parameter_drives_a_hidden_parameter_silently_and_unclipped) {
    P p = free_parameter("p", 0.25), a = free_parameter("a", 0.0), b = free_parameter("b", 10.0);
    R f = integral<in::agk_f_p_limp_h<15>>(of_parameter(p), p, a, b, tolerances(0.0, 1e-8));
    P g = integral<in::agk_p_h<15>>(p, p, a, b, tolerances(0.0, 1e-8));
    int outside = 0, hidden = 0;
    const auto on_f = f.bind(101, [&] { ++outside; });
    const auto on_g = g.bind(101, [&] { ++outside; });
    const auto on_p = p.bind(101, [&] { ++outside; });
    const auto& node = dynamic_cast<const in::agk_f_p_limp_h<15>&>(*f.getp());
    // This observer sits on the node's own quantity, which does change at each abscissa; a count
    // of zero shows that those writes raise no event.
    const auto on_hidden = node.quantity().bind(101, [&] { ++hidden; });

    EXPECT_NEAR(f.getp()->evaluate(), 50.0, 1e-12);
    EXPECT_NEAR(g.getp()->get_value(), 50.0, 1e-12);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(p.getp()->get_raw_value(), 0.25);
    // The user limits [-1e-8, 1e-8] of the hidden parameter do not clip the abscissae.
    EXPECT_GT(node.quantity().getp()->get_raw_value(), 5.0);
    // The integrated p is not among the listed parameters. What remains are the free limits, the
    // lower one first.
    const auto listed = f.get_parameters();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].get_hash_int(), a.get_hash_int());
    EXPECT_EQ(listed[1].get_hash_int(), b.get_hash_int());
    EXPECT_EQ(g.get_parameters().size(), 2u);
    bool reached = false;
    // visit_parameters with true does reach the hidden quantity that get_parameters leaves out.
    // The comparison is by hash, which identifies the parameter behind the handle.
    f.visit_parameters([&](P& q) { reached = reached || q.get_hash_int() == node.quantity().get_hash_int(); }, true);
    EXPECT_TRUE(reached);
}

// The copy must have its own cell and status, so that two copies can integrate without disturbing
// each other, yet follow the same settings and free limits.
TEST_F(agk_nodes_test, a_clone_integrates_on_its_own_and_shares_settings_and_free_limits) {
    const variable_t x("x");
    P upper = free_parameter("b", 1.0);
    settings_t s = tolerances(1e-12, 1e-12);
    R f = integral<in::agk_f_v_limp_h<21>>(identity(x) * identity(x), x, P::make_from_value(0.0), upper, s);
    // The source is evaluated before it is copied, so its cell is nonzero and it has an outcome; a
    // copy that took over either would fail the checks below.
    f.getp()->evaluate();
    R copy(ulvane::core::deep_copy, f);
    const auto& source = dynamic_cast<const in::agk_f_v_limp_h<21>&>(*f.getp());
    const auto& clone = dynamic_cast<const in::agk_f_v_limp_h<21>&>(*copy.getp());
    EXPECT_FALSE(clone.quantity().same_as(source.quantity()));
    EXPECT_EQ(clone.quantity().value(), 0.0);
    EXPECT_FALSE(clone.quantity().visible());
    EXPECT_EQ(clone.quantity().name(), "x");
    // A node that has not been evaluated yet reports not ok with a zero error.
    EXPECT_FALSE(status(copy).ok());
    EXPECT_EQ(status(copy).abserr(), 0.0);
    const double source_cell = source.quantity().value();
    // The limit is changed through the caller's handle after copying. The copy gives 8/3, the
    // integral of x^2 over [0, 2], and not 1/3, so it reads the same free parameter.
    upper.getp()->set_raw_value(2.0, true);
    EXPECT_NEAR(copy.getp()->evaluate(), 8.0 / 3.0, 1e-13);
    // The source's cell has not moved while the copy integrated, so the abscissae went into the
    // copy's cell.
    EXPECT_EQ(source.quantity().value(), source_cell);
    // A limit made from a plain value is, unlike the free upper one, a separate object in the
    // copy.
    EXPECT_EQ(&*clone.lower().getp() == &*source.lower().getp(), false);
    // Changing epsrel through the caller's handle must show in both nodes. Each visit below finds
    // one setting of that name and both append to the same vector, hence two entries of 0.5.
    s.epsrel.getp()->set_value(0.5, true);
    std::vector<double> seen;
    f.visit_settings(
        [&](setting_t& st) {
            if (st.getp()->get_name() == "epsrel") seen.push_back(st.get_double_value());
        },
        0);
    copy.visit_settings(
        [&](setting_t& st) {
            if (st.getp()->get_name() == "epsrel") seen.push_back(st.get_double_value());
        },
        0);
    EXPECT_EQ(seen, (std::vector<double>{0.5, 0.5}));
}

// Order matters to code that walks a node: its own settings run epsabs, epsrel, maxiter after the
// general two, and its children run lower limit, upper limit, integrand.
TEST_F(agk_nodes_test, settings_and_children_are_visited_in_their_order) {
    const variable_t x("x"), y("y");
    R lower = constant(0.0), upper = identity(y), f = identity(x);
    R g = integral<in::agk_f_v_limf_h<7>>(f, x, lower, upper, tolerances(1e-10, 0.0));
    std::vector<std::string> names;
    g.visit_settings([&](setting_t& s) { names.push_back(s.getp()->get_name()); }, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Notes", "epsabs", "epsrel", "maxiter"}));
    std::vector<const void*> children;
    // The three children here are all real functors, so the cast to R holds; the address of the
    // node behind each handle serves as its identity.
    g.getp()->iterate_children([&](auto* child) { children.push_back(dynamic_cast<const R*>(child)->getp()); }, 0);
    // The children are compared with what the node holds and not with the handles passed in,
    // because the node's integrand reads its own quantity in place of the caller's x.
    const auto& node = dynamic_cast<const in::agk_f_v_limf_h<7>&>(*g.getp());
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], node.lower().getp());
    EXPECT_EQ(children[1], node.upper().getp());
    EXPECT_EQ(children[2], node.integrand().getp());
    // The integral of x from 0 to y is y^2/2, which is 2 at y = 2.
    EXPECT_NEAR(g.getp()->evaluate_with({2.0}), 2.0, 1e-12);
}

// An exception leaves the status not ok with its text, never with an earlier outcome.
TEST_F(agk_nodes_test, an_exception_leaves_the_status_not_ok_with_its_text) {
    const variable_t x("x");
    bool fail = false;
    // The callback captures the flag by reference, so the same node can be made to fail after a
    // first evaluation.
    R probe = test_functors::probe(x, [&](double) {
        if (fail) throw std::runtime_error("integrand failed");
    });
    // Zero tolerances make the first evaluation end with a message, so that there is an earlier
    // outcome for the exception to replace.
    settings_t s = tolerances(0.0, 0.0);
    R f = integral<in::agk_f_v_limp_h<15>>(probe, x, P::make_from_value(0.0), P::make_from_value(1.0), s);
    f.getp()->evaluate();
    EXPECT_EQ(status(f).message(), msg::tolerance_unreachable);
    // The node shares this setting, so it now has a reachable tolerance and gets as far as calling
    // the integrand, which throws.
    s.epsabs.getp()->set_value(1e-10, true);
    fail = true;
    EXPECT_THROW(f.getp()->evaluate(), std::runtime_error);
    EXPECT_FALSE(status(f).ok());
    EXPECT_EQ(status(f).message(), "integrand failed");

    // maxiter is made as a double here, so reading it as an integer throws before any integration.
    const setting_t wrong_kind = setting_t::make_bound_double("maxiter", 10.0, 0.0, 100.0, "", false);
    C g = integral<in::agk_cf_v_limp_h>(constant(complex(1.0)) * identity(x), x, P::make_from_value(0.0),
                                        P::make_from_value(1.0), {s.epsabs, s.epsrel, wrong_kind});
    EXPECT_THROW(g.getp()->evaluate(), std::bad_variant_access);
    EXPECT_FALSE(status(g).ok());
    // Only a non-empty text is asked for, because the wording of std::bad_variant_access is left
    // to the standard library.
    EXPECT_NE(status(g).message(), "");
}

// The loaded node's settings are shared by its copies as they stand, so a parallel evaluation
// clones it even with values a bounded copy would refuse.
TEST_F(agk_nodes_test, parallel_evaluation_equals_serial_bit_for_bit) {
    const variable_t x("x"), y("y");
    const double inf = std::numeric_limits<double>::infinity();
    settings_t s{setting_t::make_bound_double("epsabs", 2.0, 0.0, inf, "", false),
                 setting_t::make_bound_double("epsrel", 1e-9, 0.0, inf, "", false),
                 setting_t::make_bound_int("maxiter", 5000, 0, 10000, "", false)};
    R built = integral<in::agk_f_v_limf_h<31>>(exp(constant(-1.0) * identity(x) * identity(x) * identity(y)), x,
                                               constant(0.0), identity(y), s);
    // The node goes through an archive and back, so the test runs on a loaded node and not on the
    // one built above.
    R f = loaded<R>(saved(built));
    array_t<double> points(400);
    // The points run from 0.01 to 4.00; each is both the upper limit and the factor in the
    // exponent, so each is an integral of its own.
    for (std::size_t k = 0; k < points.size(); ++k) points[k] = 0.01 * static_cast<double>(k + 1);
    array_t<double> serial(points.size()), parallel(points.size());
    f.getp()->set_num_threads(1);
    f.getp()->evaluate_array(points, serial, false);
    f.getp()->set_num_threads(4);
    f.getp()->evaluate_array(points, parallel, false);
    // Exact equality can be asked for because a point's integral does not depend on which thread
    // computes it or on the points before it.
    for (std::size_t k = 0; k < points.size(); ++k) ASSERT_EQ(serial[k], parallel[k]) << "point " << k;
    EXPECT_EQ(y.value(), 0.0);
}

// Loading gives the node an integration parameter of its own, also when the archive shares it.
TEST_F(agk_nodes_test, a_loaded_integration_parameter_is_shared_with_nothing_outside) {
    P p = free_parameter("p", 0.0);
    R f = integral<in::agk_f_p_limp_h<15>>(of_parameter(p) * of_parameter(p), p, P::make_from_value(0.0),
                                           P::make_from_value(3.0), tolerances(1e-12, 1e-12));
    EXPECT_NEAR(f.getp()->evaluate(), 9.0, 1e-12);
    const auto& node = dynamic_cast<const in::agk_f_p_limp_h<15>&>(*f.getp());
    // The functor and its own quantity go into one archive, so the second save refers to a
    // parameter the archive already knows. Loading must follow the same order.
    const std::string bytes = archive_bytes::write([&](auto& ar) {
        ulvane::core::serialization::save_functor_t(ar, f);
        ulvane::core::serialization::save_parameter_t(ar, node.quantity());
    });
    R g;
    P outside;
    archive_bytes::read(bytes, [&](auto& ar) {
        ulvane::core::serialization::load_functor_t(ar, g);
        ulvane::core::serialization::load_parameter_t(ar, outside);
    });
    const auto& back = dynamic_cast<const in::agk_f_p_limp_h<15>&>(*g.getp());
    // Sharing it would let an outside handle move the abscissa in the middle of an integration.
    EXPECT_NE(back.quantity().get_hash_int(), outside.get_hash_int());
    EXPECT_FALSE(back.quantity().getp()->is_visible());
    // The last abscissa of the source travels with the archive, so the loaded quantity starts from
    // that value.
    EXPECT_EQ(back.quantity().getp()->get_raw_value(), node.quantity().getp()->get_raw_value());
    // The outside parameter is moved far from [0, 3] before the loaded node is evaluated; the
    // result must still be 9, the integral of p^2 over that interval.
    outside.getp()->set_raw_value(100.0, false);
    EXPECT_NEAR(g.getp()->evaluate(), 9.0, 1e-12);
    EXPECT_TRUE(g.get_parameters().empty());
    // The loaded integrand reads the loaded node's own parameter.
    P own = back.quantity();
    // The integrand is evaluated directly, without integrating: with the node's parameter set to 2
    // it must return 2 * 2 = 4, which shows that the two are still connected after loading.
    R integrand = back.integrand();
    own.getp()->set_raw_value(2.0, true);
    EXPECT_EQ(integrand.getp()->evaluate(), 4.0);
}

}  // namespace
