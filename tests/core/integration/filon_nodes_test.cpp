// Filon integral nodes over finite limits: values against closed forms for every kind and rule,
// the status, the iteration limit, the strict settings, the bounded work, copies, children and
// parallel evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/functor/test_functors.h"
#include "core/integration/filon_fixture.h"
#include "core/integration/gauss_legendre.h"
#include "support/promises.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/integration/filon_rule.h"
#include "ulvane/core/integration/integration_messages.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace filon_fixture;
namespace msg = in::messages;
using in::filon_kernel;
using ulvane::core::array_t;
constexpr double pi = std::numbers::pi;

// GoogleTest runs the static set-up once, before the first test of the suite, so the tests can
// build, save and load nodes without registering the classes themselves.
class filon_nodes_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

// Sine node whose limits and omega are all parameter handles of type P. As an alias template it
// also takes the rule size from a template parameter, so a test can run it for each rule.
template <std::size_t N>
using sin_limp = ULVANE_FILON_SIN_F_LIMP(N);
// The cosine twin of sin_limp, with the same operand types.
template <std::size_t N>
using cos_limp = ULVANE_FILON_COS_F_LIMP(N);

TEST_F(filon_nodes_test, the_worked_examples_give_their_closed_forms) {
    const variable_t x("x");
    using cos_limf = ULVANE_FILON_COS_F_LIMF(61);
    // The integral of cos x over [0, pi/2] is sin(pi/2) - sin 0 = 1. This node takes its limits
    // and omega as function handles, hence constant(...) where the later nodes use parameters.
    R c = filon<cos_limf>(constant(1.0), x, constant(0.0), constant(pi / 2), constant(1.0), filon_settings(1e-10));
    EXPECT_NEAR(c.getp()->evaluate(), 1.0, 1e-14);
    EXPECT_TRUE(status(c).ok());

    const filon_settings_t s = filon_settings(1e-10);
    R two = filon<sin_limp<15>>(constant(1.0), x, P::make_from_value(0.0), P::make_from_value(pi),
                                P::make_from_value(1.0), s);
    // The closed-form weights at theta = pi/14 lose a few digits to cancellation.
    EXPECT_NEAR(two.getp()->evaluate(), 2.0, 1e-13);
    // Swapped limits must negate the integral: cos x evaluated from pi down to 0 gives -2 where
    // the forward range gives 2.
    R reversed = filon<sin_limp<15>>(constant(1.0), x, P::make_from_value(pi), P::make_from_value(0.0),
                                     P::make_from_value(1.0), s);
    EXPECT_NEAR(reversed.getp()->evaluate(), -2.0, 1e-13);
    // A linear integrand is integrated exactly: (sin w - w cos w) / w^2.
    const double w = 50.0;
    // At w = 50 the closed form is about -0.0194. The kernel turns through roughly eight periods
    // over [0, 1], yet 15 samples are enough, because the rule approximates the amplitude and
    // treats the oscillation analytically.
    R linear =
        filon<sin_limp<15>>(identity(x), x, P::make_from_value(0.0), P::make_from_value(1.0), P::make_from_value(w), s);
    EXPECT_NEAR(linear.getp()->evaluate(), (std::sin(w) - w * std::cos(w)) / (w * w), 1e-15);
    EXPECT_TRUE(status(linear).ok());

    // With omega 0 the sine kernel is zero, so the result is exactly 0. The zero tolerance makes
    // this a real test of the status: for an ordinary integral it cannot be met, as the budget
    // test below shows.
    R still = filon<sin_limp<15>>(exp(identity(x)), x, P::make_from_value(0.0), P::make_from_value(3.0),
                                  P::make_from_value(0.0), filon_settings(0.0));
    EXPECT_EQ(still.getp()->evaluate(), 0.0);
    EXPECT_TRUE(status(still).ok());
    EXPECT_EQ(status(still).abserr(), 0.0);
    EXPECT_EQ(status(still).message(), "");

    // A free parameter of value pi/2 and scale 2 stands for pi.
    P upper = free_parameter("b", pi / 2);
    upper.getp()->set_scale(2.0);
    // The upper limit must be read as raw value times scale, pi/2 * 2 = pi, which gives 2 again.
    // Reading the raw value alone would give 1 - cos(pi/2) = 1.
    R scaled = filon<sin_limp<15>>(constant(1.0), x, P::make_from_value(0.0), upper, P::make_from_value(1.0), s);
    EXPECT_NEAR(scaled.getp()->evaluate(), 2.0, 1e-13);

    // The integrand and the kernel are both nonzero at 1.5, since cos(4 * 1.5) is about 0.96, so
    // the zero comes from the width of the range alone. It too must count as converged at
    // tolerance zero.
    R empty_range = filon<cos_limp<7>>(exp(identity(x)), x, P::make_from_value(1.5), P::make_from_value(1.5),
                                       P::make_from_value(4.0), filon_settings(0.0));
    EXPECT_EQ(empty_range.getp()->evaluate(), 0.0);
    EXPECT_TRUE(status(empty_range).ok());
    EXPECT_EQ(status(empty_range).abserr(), 0.0);
}

// e^-x against cos 3x and sin 3x over [0, 2], for every real kind and rule, and (1 + 2i) e^-x for
// the complex ones.
TEST_F(filon_nodes_test, every_kind_and_rule_meets_the_closed_forms) {
    const double w = 3.0, b = 2.0;
    // For w = 3 and b = 2 these are about 0.0757 for the cosine and 0.2648 for the sine, far
    // enough apart that a node using the wrong kernel fails.
    const double c = exp_cos_integral(w, b), s = exp_sin_integral(w, b);
    // The nodes run at tolerance 1e-11 and are held to 1e-10, a margin of ten. The estimate must
    // meet the same bound as the value, so a good value with an inflated error also fails.
    const auto check = [](double value, const in::quad_status_t& st, double exact, const char* what, std::size_t n) {
        EXPECT_NEAR(value, exact, 1e-10) << what << " rule " << n;
        EXPECT_TRUE(st.ok()) << what << " rule " << n << ": " << st.message();
        EXPECT_LE(st.abserr(), 1e-10) << what << " rule " << n;
    };
    // The node type appears in none of the arguments, so callers must name it explicitly. operand
    // wraps each number in the handle type that the node declares for its limits or omega, which
    // lets one body serve parameter and function operands in all four mixes.
    const auto run = [&]<class Node>(double exact, const char* what) {
        const variable_t x("x");
        using L = typename Node::limit_type;
        using O = typename Node::omega_type;
        auto f = filon<Node>(exp(constant(-1.0) * identity(x)), x, operand<L>(0.0), operand<L>(b), operand<O>(w),
                             filon_settings(1e-11));
        check(f.getp()->evaluate(), status(f), exact, what, Node::samples);
    };
    for_each_rule([&]<std::size_t N>() {
        run.template operator()<ULVANE_FILON_COS_F_LIMF(N)>(c, "cos limf");
        run.template operator()<ULVANE_FILON_COS_F_LIMP(N)>(c, "cos limp");
        run.template operator()<ULVANE_FILON_COS_F_LIMF_OMEGAP(N)>(c, "cos limf omegap");
        run.template operator()<ULVANE_FILON_COS_F_LIMP_OMEGAF(N)>(c, "cos limp omegaf");
        run.template operator()<ULVANE_FILON_SIN_F_LIMF(N)>(s, "sin limf");
        run.template operator()<ULVANE_FILON_SIN_F_LIMP(N)>(s, "sin limp");
        run.template operator()<ULVANE_FILON_SIN_F_LIMF_OMEGAP(N)>(s, "sin limf omegap");
        run.template operator()<ULVANE_FILON_SIN_F_LIMP_OMEGAF(N)>(s, "sin limp omegaf");
    });
    const variable_t x("x");
    // The kernel is real, so it acts on the two parts separately: the real part must equal the
    // real integral and the imaginary part twice it, for the cosine about 0.0757 + 0.1513i.
    const C integrand = constant(complex(1.0, 2.0)) * exp(constant(-1.0) * identity(x));
    const auto complex_node = [&]<class Node>() {
        return filon<Node>(integrand, x, P::make_from_value(0.0), P::make_from_value(b), P::make_from_value(w),
                           filon_settings(1e-11));
    };
    C cc = complex_node.template operator()<ULVANE_FILON_COS_CF_LIMP(15)>();
    C cs = complex_node.template operator()<ULVANE_FILON_SIN_CF_LIMP(15)>();
    for (auto [f, exact] : {std::pair{cc, c}, std::pair{cs, s}}) {
        const complex value = f.getp()->evaluate();
        EXPECT_NEAR(value.real(), exact, 1e-10);
        EXPECT_NEAR(value.imag(), 2.0 * exact, 1e-10);
        EXPECT_TRUE(status(f).ok()) << status(f).message();
    }
}

// One split test that fails: the corrected top estimate, with the rule's values computed here.
TEST_F(filon_nodes_test, the_iteration_limit_is_the_bisection_depth_capped_at_1000) {
    const variable_t x("x");
    const std::function<double(double)> f = [](double t) { return std::exp(t); };
    const double a = 0.0, b = 4.0, w = 2.0;
    // The expected value is rebuilt from the 7-point rule itself, once over [0, 4] here and once
    // over each half below. The node under test must therefore use the same rule size.
    const double whole = in::evaluate_filon_sin_rule_s7(f, a, b, w);
    const double sum = in::evaluate_filon_sin_rule_s7(f, 2.0, b, w) + in::evaluate_filon_sin_rule_s7(f, a, 2.0, w);
    // Halving the interval of a fourth-order rule cuts its error by about 16, so the error left in
    // sum is near d / 15. Adding that share is the correction checked below, by exact equality and
    // not within a tolerance.
    const double d = sum - whole;
    // A negative limit must behave like 0: one split test and no further bisection.
    for (int limit : {0, -3}) {
        // The settings are made anew in each pass, because the end of the pass raises them in
        // place and the next pass needs the tight tolerance and the low limit again.
        filon_settings_t s = filon_settings(1e-12, limit);
        R n = filon<sin_limp<7>>(exp(identity(x)), x, P::make_from_value(a), P::make_from_value(b),
                                 P::make_from_value(w), s);
        const double value = n.getp()->evaluate();
        EXPECT_EQ(value, sum + d / 15.0) << limit;
        // The integral of e^t sin(2t): e^t (sin 2t - 2 cos 2t) / 5. Unconfirmed, the estimate
        // still bounds the error.
        const double exact = (std::exp(b) * (std::sin(2.0 * b) - 2.0 * std::cos(2.0 * b)) + 2.0) / 5.0;
        EXPECT_GE(status(n).abserr(), std::fabs(value - exact)) << limit;
        EXPECT_FALSE(status(n).ok());
        EXPECT_EQ(status(n).message(), msg::iterations_reached);
        // A later run that converges clears the failure.
        s.max_iterations.getp()->set_value(50, true);
        // The node holds handles to the same setting objects as s, so the new limit and tolerance
        // reach it without rebuilding it.
        s.tolerance.getp()->set_value(1e-6, true);
        n.getp()->evaluate();
        EXPECT_TRUE(status(n).ok());
        EXPECT_EQ(status(n).message(), "");
    }
    const auto run = [&](int limit) {
        R n = filon<cos_limp<15>>(exp(identity(x)), x, P::make_from_value(a), P::make_from_value(b),
                                  P::make_from_value(w), filon_settings(1e-13, limit));
        // Braced initialisation evaluates from left to right, so the integral is computed before
        // the error estimate of that run is read. With parentheses the order would be unspecified.
        return std::pair{n.getp()->evaluate(), status(n).abserr()};
    };
    // Both the value and the estimate are compared exactly, so a limit above the cap must lead to
    // the same subdivision as the cap itself.
    EXPECT_EQ(run(5000), run(1000));
}

// A square root at the lower limit, and a smooth integrand at omega 100, that the nodes once
// called converged far outside the tolerance, with estimates far below their errors. The
// integral of sqrt(x) sin(wx) over [0, 1] is that of 2 u^2 sin(w u^2) over [0, 1], a smooth
// integrand for a composite Gauss-Legendre sum.
TEST_F(filon_nodes_test, square_roots_and_fast_kernels_keep_the_promises_of_the_status) {
    const auto gauss = ulvane::test::golub_welsch(30);
    // The substitution x = u^2, dx = 2u du turns sqrt(x) dx into 2u^2 du and removes the infinite
    // slope at 0. At w = 1000 the phase w u^2 grows by at most about 2000 / 400 = 5 radians in
    // each of the 400 panels, which 30 points resolve easily.
    const auto root_sine = [&](double w) {
        const auto g = [w](long double u) { return 2.0L * u * u * std::sin(w * u * u); };
        return static_cast<double>(ulvane::test::gauss_legendre_integral(g, 0.0L, 1.0L, 400, gauss));
    };
    const variable_t x("x");
    // This check does not demand an ok status by itself. Value, estimate, ok flag and tolerance
    // are judged together against the exact result, so what counts is that the status agrees with
    // the actual error.
    const auto check = [&]<class Node>(const R& f, double a, double b, double w, double tolerance, double exact) {
        R n = filon<Node>(f, x, P::make_from_value(a), P::make_from_value(b), P::make_from_value(w),
                          filon_settings(tolerance));
        const double value = n.getp()->evaluate();
        EXPECT_TRUE(ulvane::test::keeps_its_promises(value, status(n).abserr(), status(n).ok(), exact, tolerance))
            << "rule " << Node::samples << " omega " << w;
    };
    const R root = node<fn::sqrt_functor_h<R, R>>(identity(x));
    check.template operator()<sin_limp<15>>(root, 0.0, 1.0, 100.0, 1e-6, root_sine(100.0));
    // Pins the reference integral to a fixed number, so that an error in the Gauss-Legendre helper
    // is not mistaken for one in the nodes.
    EXPECT_NEAR(root_sine(100.0), -0.0080220635380633953, 1e-15);
    for_each_rule([&]<std::size_t N>() {
        check.template operator()<sin_limp<N>>(root, 0.0, 1.0, 1000.0, 1e-6, root_sine(1000.0));
    });
    const R decay = exp(constant(-1.0) * identity(x));
    // The closed form starts at 0, so the integral over [0.3, 4] is the difference of two such
    // integrals.
    const double exact = exp_cos_integral(100.0, 4.0) - exp_cos_integral(100.0, 0.3);
    check.template operator()<cos_limp<15>>(decay, 0.3, 4.0, 100.0, 1e-10, exact);
}

// A Gaussian amplitude at omega 10 over parameter limits [0, 3], tolerance 1e-10: the 15-point
// cosine node once reported ok 5.5 tolerances off with an estimate 120 times below its error.
// Every rule and kernel, against composite Gauss-Legendre sums in long double (checked against
// the cosine's closed form, sqrt(pi)/2 e^(-25) Re erf(3 + 5i), as an arbitrary-precision
// evaluation gives it).
TEST_F(filon_nodes_test, a_gaussian_amplitude_is_within_the_tolerance_of_the_status) {
    const auto gauss = ulvane::test::golub_welsch(30);
    const double w = 10.0, b = 3.0, tolerance = 1e-10;
    const auto reference = [&](bool cosine) {
        // The terms are many orders larger than their sum of about -1e-5. Rounding them in double
        // could leave an error near 1e-17, more than the 1e-18 allowed below, hence the long
        // double variable.
        const auto g = [&](long double t) { return std::exp(-t * t) * (cosine ? std::cos(w * t) : std::sin(w * t)); };
        return static_cast<double>(ulvane::test::gauss_legendre_integral(g, 0.0L, b, 100, gauss));
    };
    const double cosine = reference(true), sine = reference(false);
    EXPECT_NEAR(cosine, -9.815554565225241377e-06, 1e-18);
    const variable_t x("x");
    const R gaussian = exp(constant(-1.0) * identity(x) * identity(x));
    // Stricter than the check of the previous test: here the node must also report ok and lie
    // within the tolerance, for each rule and both kernels.
    const auto check = [&]<class Node>(double exact, const char* what) {
        R n = filon<Node>(gaussian, x, P::make_from_value(0.0), P::make_from_value(b), P::make_from_value(w),
                          filon_settings(tolerance));
        const double value = n.getp()->evaluate();
        EXPECT_TRUE(status(n).ok()) << what << " rule " << Node::samples << ": " << status(n).message();
        EXPECT_LE(std::fabs(value - exact), tolerance) << what << " rule " << Node::samples;
        EXPECT_TRUE(ulvane::test::keeps_its_promises(value, status(n).abserr(), status(n).ok(), exact, tolerance))
            << what << " rule " << Node::samples;
    };
    for_each_rule([&]<std::size_t N>() {
        check.template operator()<cos_limp<N>>(cosine, "cos");
        check.template operator()<sin_limp<N>>(sine, "sin");
    });
}

// At depth 0 a constant part passes its one test and e^x fails it; the joined error is the root
// of the sum of the parts' squared errors, each as a real node of the same part reports it.
TEST_F(filon_nodes_test, a_complex_node_labels_each_failed_part_and_joins_the_errors) {
    const variable_t x("x");
    const filon_settings_t s = filon_settings(1e-12, 0);
    const auto lim = [](double v) { return P::make_from_value(v); };
    using Node = ULVANE_FILON_SIN_CF_LIMP(15);
    // Evaluates first and reads the status afterwards, since the status describes the latest
    // evaluation. The node is built anew for each integrand, so no failure carries over from one
    // case to the next.
    const auto status_of = [&](const C& integrand) {
        C f = filon<Node>(integrand, x, lim(0.0), lim(3.0), lim(2.0), s);
        f.getp()->evaluate();
        return std::tuple{status(f).ok(), status(f).message(), status(f).abserr()};
    };
    // The real node with the same rule, limits, omega and settings supplies the error e that one
    // e^x part must contribute to the complex node.
    R real_part = filon<sin_limp<15>>(exp(identity(x)), x, lim(0.0), lim(3.0), lim(2.0), s);
    real_part.getp()->evaluate();
    const double e = status(real_part).abserr();
    const std::string failed = msg::iterations_reached;
    const C one = constant(complex(1.0, 0.0)), i = constant(complex(0.0, 1.0));
    // Multiplying by i puts e^x in the imaginary part and leaves the constant 1 in the real part,
    // so the parts can be made to fail one at a time.
    const auto [imag_ok, imag_message, imag_abserr] = status_of(one + i * exp(identity(x)));
    EXPECT_FALSE(imag_ok);
    EXPECT_EQ(imag_message, "imag: " + failed);
    // Compared with a small relative margin, because the joined root also includes the constant
    // part's own error, which may be tiny without being zero.
    EXPECT_NEAR(imag_abserr, e, 1e-12 * e);
    EXPECT_EQ(std::get<1>(status_of(one * exp(identity(x)) + i)), "real: " + failed);
    const auto [ok, message, abserr] = status_of((one + i) * exp(identity(x)));
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "real: " + failed + "; imag: " + failed);
    // Both parts are e^x here, so the joined error is e times the square root of 2. It is written
    // as the sum of squares so that the rounding matches and exact equality holds.
    EXPECT_EQ(abserr, std::sqrt(e * e + e * e));
}

TEST_F(filon_nodes_test, settings_of_another_type_raise_bad_variant_access_and_leave_a_failed_status) {
    const variable_t x("x");
    const filon_settings_t good = filon_settings(1e-8);
    // Each of these two settings has the right name but the wrong value type: an int where the
    // tolerance must be a double, and a double where the iteration limit must be an int.
    const setting_t int_tolerance = setting_t::make_bound_int("tolerance", 0, 0, 10, "", false);
    const setting_t double_limit = setting_t::make_bound_double("max_iterations", 10.0, 0.0, 100.0, "", false);
    R a = filon<sin_limp<15>>(identity(x), x, P::make_from_value(0.0), P::make_from_value(1.0), P::make_from_value(1.0),
                              {int_tolerance, good.max_iterations});
    EXPECT_THROW(a.getp()->evaluate(), std::bad_variant_access);
    EXPECT_FALSE(status(a).ok());
    EXPECT_NE(status(a).message(), "");
    C b =
        filon<ULVANE_FILON_COS_CF_LIMP(15)>(constant(complex(1.0)), x, P::make_from_value(0.0), P::make_from_value(1.0),
                                            P::make_from_value(1.0), {good.tolerance, double_limit});
    EXPECT_THROW(b.getp()->evaluate(), std::bad_variant_access);
    EXPECT_FALSE(status(b).ok());
    // The half-line nodes do not read the iteration limit.
    using half = ULVANE_FILON_FOURIER_COS_F(15);
    // The integral of e^-x cos x over [0, infinity) is 1 / (1 + 1) = 0.5. The wrongly typed limit
    // must do no harm here, while the wrongly typed tolerance below must still throw.
    R c = fourier<half>(exp(constant(-1.0) * identity(x)), x, P::make_from_value(1.0), {good.tolerance, double_limit});
    EXPECT_NEAR(c.getp()->evaluate(), 0.5, 1e-8);
    R d = fourier<half>(exp(constant(-1.0) * identity(x)), x, P::make_from_value(1.0),
                        {int_tolerance, good.max_iterations});
    EXPECT_THROW(d.getp()->evaluate(), std::bad_variant_access);
}

TEST_F(filon_nodes_test, an_exception_of_the_integrand_leaves_the_status_not_ok_with_its_text) {
    const variable_t x("x");
    bool fail = false;
    // The probe calls the lambda at the samples, and the lambda captures the flag by reference.
    // The same node can so first succeed and then throw, which shows that a failure replaces an
    // earlier ok status.
    R probe = test_functors::probe(x, [&](double) {
        if (fail) throw std::runtime_error("integrand failed");
    });
    R f = filon<sin_limp<15>>(probe, x, P::make_from_value(0.0), P::make_from_value(1.0), P::make_from_value(2.0),
                              filon_settings(1e-8));
    f.getp()->evaluate();
    EXPECT_TRUE(status(f).ok());
    fail = true;
    EXPECT_THROW(f.getp()->evaluate(), std::runtime_error);
    EXPECT_FALSE(status(f).ok());
    EXPECT_EQ(status(f).message(), "integrand failed");
}

// Tolerances that no interval can meet, and NaN samples, end at the kernels' budget of rule
// applications, beside the top estimate and its halves.
TEST_F(filon_nodes_test, unreachable_tolerances_and_nan_samples_end_within_the_budget) {
    constexpr std::size_t N = 15;
    // The 3 stands for the top estimate and its two halves, and an application of the rule takes
    // at most N samples. The budget is asked for the same limits and omega as the node below, 0, 3
    // and 5, so these numbers must change together.
    const std::size_t most_samples = N * (3 + in::filon_rule_budget<N>(0.0, 3.0, 5.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The factor multiplies the integrand: 1 leaves it alone, NaN turns every sample into NaN.
    struct case_t {
        const char* what;
        setting_t tolerance;
        double factor;
    };
    // Comparisons with NaN are false, so neither a NaN tolerance nor NaN samples can pass an error
    // test. 1e-300 is positive but far below the rounding of values near e^3, about 20, whose
    // spacing is near 4e-15.
    const case_t cases[] = {{"zero tolerance", plain_double(0.0), 1.0},
                            {"negative tolerance", plain_double(-1.0), 1.0},
                            {"NaN tolerance", plain_double(nan), 1.0},
                            {"rounding-level tolerance", plain_double(1e-300), 1.0},
                            {"NaN samples", plain_double(1e-6), nan}};
    for (const case_t& c : cases) {
        const variable_t x("x");
        std::size_t samples = 0;
        R probe = test_functors::probe(x, [&](double) { ++samples; });
        const filon_settings_t s{c.tolerance, filon_settings(0.0).max_iterations};
        R f = filon<sin_limp<N>>(exp(probe) * constant(c.factor), x, P::make_from_value(0.0), P::make_from_value(3.0),
                                 P::make_from_value(5.0), s);
        f.getp()->evaluate();
        EXPECT_LE(samples, most_samples) << c.what;
        EXPECT_FALSE(status(f).ok()) << c.what;
        EXPECT_EQ(status(f).message(), msg::iterations_reached) << c.what;
        // The same from an archive.
        R back = loaded<R>(saved(filon<sin_limp<N>>(exp(identity(x)) * constant(c.factor), x, P::make_from_value(0.0),
                                                    P::make_from_value(3.0), P::make_from_value(5.0), s)));
        back.getp()->evaluate();
        EXPECT_EQ(status(back).message(), msg::iterations_reached) << c.what;
    }
}

// A crafted archive can hold an empty handle (pointer id 0) for any operand.
TEST_F(filon_nodes_test, an_empty_operand_is_the_empty_implementation_error) {
    const variable_t x("x");
    // Catches the exception by hand because its text matters, not just its type. Only the ending
    // is compared, so text in front of it is allowed. ADD_FAILURE records a missing exception
    // without throwing, so the remaining operands are still tested.
    const auto expect_empty = [](auto& f, const char* what) {
        try {
            f.getp()->evaluate();
            ADD_FAILURE() << what << ": no error";
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_TRUE(
                std::string(error.what()).ends_with("attempt to call method of class with empty implementation"))
                << what << ": " << error.what();
        }
    };
    const filon_settings_t s = filon_settings(1e-8);
    // Building, saving and loading a node with an empty operand must all succeed; the error
    // belongs to evaluation. The deep copy after it must likewise carry the empty handle along
    // without touching its implementation.
    R no_integrand = loaded<R>(saved(
        filon<sin_limp<15>>(R(), x, P::make_from_value(0.0), P::make_from_value(1.0), P::make_from_value(1.0), s)));
    expect_empty(no_integrand, "integrand");
    R copy(ulvane::core::deep_copy, no_integrand);
    expect_empty(copy, "copied integrand");
    using sin_limf = ULVANE_FILON_SIN_F_LIMF(7);
    R no_omega = loaded<R>(saved(filon<sin_limf>(identity(x), x, constant(0.0), constant(1.0), R(), s)));
    expect_empty(no_omega, "omega");
    EXPECT_TRUE(node_of<sin_limf>(R(ulvane::core::deep_copy, no_omega)).omega().empty());
    R no_limit =
        loaded<R>(saved(filon<cos_limp<7>>(identity(x), x, P(), P::make_from_value(1.0), P::make_from_value(1.0), s)));
    expect_empty(no_limit, "lower limit");
    R no_setting = loaded<R>(saved(filon<cos_limp<7>>(identity(x), x, P::make_from_value(0.0), P::make_from_value(1.0),
                                                      P::make_from_value(1.0), {setting_t(), s.max_iterations})));
    expect_empty(no_setting, "tolerance");
}

TEST_F(filon_nodes_test, a_copy_integrates_on_a_hidden_variable_of_its_own_and_shares_the_settings) {
    const variable_t x("x"), y("y");
    P omega = free_parameter("w", 2.0);
    filon_settings_t s = filon_settings(1e-10, 0);
    using Node = sin_limp<21>;
    // x is bound by the integral, so y is the one variable the node reports. Depth 0 makes the
    // first evaluation fail, which gives the source a status that a copy could wrongly inherit.
    R f = filon<Node>(exp(identity(x)) * identity(y), x, P::make_from_value(0.0), P::make_from_value(4.0), omega, s);
    const auto names = [](const R& h) {
        std::vector<std::string> out;
        for (const variable_t& v : h.get_variables()) out.push_back(v.name());
        return out;
    };
    EXPECT_EQ(names(f), std::vector<std::string>{"y"});
    y.set_value(1.0);
    f.getp()->evaluate();
    // A fatal check, because the blank status expected of the copy proves nothing unless the
    // source has a failure to copy.
    ASSERT_FALSE(status(f).ok());
    R copy(ulvane::core::deep_copy, f);
    const Node& source = node_of<Node>(f);
    const Node& clone = node_of<Node>(copy);
    EXPECT_EQ(status(copy).message(), "");
    EXPECT_FALSE(status(copy).ok());
    EXPECT_EQ(status(copy).abserr(), 0.0);
    EXPECT_FALSE(clone.variable().same_as(source.variable()));
    EXPECT_FALSE(clone.variable().visible());
    EXPECT_EQ(clone.variable().name(), "");
    EXPECT_EQ(names(copy), std::vector<std::string>{"y"});

    // The integration variable keeps a value between evaluations. Recording it shows whether
    // evaluating the copy writes to the source's variable; clone_cell does the same in the other
    // direction.
    const double source_cell = source.variable().value();
    s.max_iterations.getp()->set_value(40, true);
    // Both changes come after the copy was made and must reach the source and the copy through the
    // shared handles. Omega is now 1 and y is 1, so the exact value is the integral of e^x sin x
    // over [0, 4], about -2.316.
    omega.getp()->set_raw_value(1.0, true);
    const double exact = std::exp(4.0) * (std::sin(4.0) - std::cos(4.0)) / 2.0 + 0.5;
    EXPECT_NEAR(copy.getp()->evaluate(), exact, 1e-8);
    EXPECT_EQ(source.variable().value(), source_cell);
    const double clone_cell = clone.variable().value();
    EXPECT_NEAR(f.getp()->evaluate(), exact, 1e-8);
    EXPECT_EQ(clone.variable().value(), clone_cell);
    EXPECT_EQ(clone.tolerance().getp(), source.tolerance().getp());
    EXPECT_EQ(clone.max_iterations().getp(), source.max_iterations().getp());
    R copy_of_copy(ulvane::core::deep_copy, copy);
    EXPECT_EQ(node_of<Node>(copy_of_copy).tolerance().getp(), source.tolerance().getp());
    // Free parameters are shared; an omega expression is copied.
    EXPECT_EQ(clone.omega().getp(), source.omega().getp());
    using F = ULVANE_FILON_SIN_F_LIMF(7);
    // Omega and the upper limit are expressions in y here, not free parameters, so the copy must
    // own separate implementations of both.
    R g = filon<F>(identity(x), x, constant(0.0), identity(y), identity(y), s);
    R g_copy(ulvane::core::deep_copy, g);
    EXPECT_NE(node_of<F>(g_copy).omega().getp(), node_of<F>(g).omega().getp());
    EXPECT_NE(node_of<F>(g_copy).upper().getp(), node_of<F>(g).upper().getp());
}

TEST_F(filon_nodes_test, children_are_the_integrand_omega_and_the_limits_in_this_order) {
    const variable_t x("x"), y("y");
    using Node = ULVANE_FILON_COS_F_LIMF(15);
    R f = filon<Node>(identity(x) * identity(y), x, constant(0.0), identity(y), identity(y), filon_settings(1e-8));
    const Node& node = node_of<Node>(f);
    std::vector<const void*> seen;
    // Records the implementation each handle points to, so the comparison below tests identity and
    // order. The cast to R fits because the nodes visited here take function handles for omega
    // and, where they have them, for the limits.
    const auto visitor = [&](auto* child) { seen.push_back(dynamic_cast<const R*>(child)->getp()); };
    f.getp()->iterate_children(visitor, 0);
    EXPECT_EQ(seen, (std::vector<const void*>{node.integrand().getp(), node.omega().getp(), node.lower().getp(),
                                              node.upper().getp()}));
    seen.clear();
    // Depth 0 gave the four direct children. One more level adds the two factors of the product, 4
    // + 2 = 6, while the constant and the identities add nothing.
    f.getp()->iterate_children(visitor, 1);
    EXPECT_EQ(seen.size(), 6u);  // the product's two factors after it
    using Half = ULVANE_FILON_FOURIER_SIN_F_OMEGAF(7);
    R h = fourier<Half>(identity(x), x, identity(y), filon_settings(1e-8));
    seen.clear();
    h.getp()->iterate_children(visitor, 0);
    // A half-line node has no limits, so the integrand and omega are its two direct children.
    EXPECT_EQ(seen.size(), 2u);
    seen.clear();
    Node fresh;
    // At depth -1 not even the direct children are visited, so the empty handles of a
    // default-constructed node never reach the visitor.
    fresh.iterate_children(visitor, -1);
    EXPECT_TRUE(seen.empty());
    std::vector<std::string> settings;
    f.visit_settings([&](setting_t& s) { settings.push_back(s.getp()->get_name()); }, 0);
    // The tolerance and the iteration limit are not among the settings visited at depth 0,
    // although the node uses both.
    EXPECT_EQ(settings, (std::vector<std::string>{"Name", "Notes"}));
}

TEST_F(filon_nodes_test, complex_finite_nodes_refuse_gpu_source_and_half_line_nodes_have_none) {
    const variable_t x("x");
    fn::gpu_codegen_context_t context;
    // Returns the text of the error, or a fixed phrase when nothing is thrown, so a failed
    // comparison shows what happened instead.
    const auto refusal = [&](const auto& f) {
        try {
            emitted(f, context);
        } catch (const ulvane::ulvane_exc& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    const auto complex_node = [&]<class Node>() {
        return filon<Node>(constant(complex(1.0)), x, P::make_from_value(0.0), P::make_from_value(1.0),
                           P::make_from_value(1.0), filon_settings(1e-8));
    };
    EXPECT_EQ(refusal(complex_node.template operator()<ULVANE_FILON_SIN_CF_LIMP(15)>()),
              "GPU JIT does not support complex Filon sine integration handlers");
    EXPECT_EQ(refusal(complex_node.template operator()<ULVANE_FILON_COS_CF_LIMP(15)>()),
              "GPU JIT does not support complex Filon cosine integration handlers");
    R half = fourier<ULVANE_FILON_FOURIER_COS_F(15)>(identity(x), x, P::make_from_value(1.0), filon_settings(1e-8));
    EXPECT_TRUE(refusal(half).ends_with("GPU JIT: this functor type does not support CUDA codegen yet"))
        << refusal(half);
}

// Every worker evaluates a copy of its own; the omega of each point is a variable.
TEST_F(filon_nodes_test, parallel_evaluation_over_ten_thousand_omegas_equals_serial) {
    const variable_t x("x"), w("w");
    using Node = ULVANE_FILON_SIN_F_LIMP_OMEGAF(15);
    R built = filon<Node>(exp(constant(-1.0) * identity(x)), x, P::make_from_value(0.0), P::make_from_value(2.0),
                          identity(w), filon_settings(1e-6, 20));
    // The node is evaluated after a round trip through an archive, so the copies made for the
    // workers come from a loaded node. Its one free variable is w, which takes the array points as
    // omega.
    R f = loaded<R>(saved(built));
    array_t<double> points(10000);
    // Omega runs from 0 to 9.999 in steps of 0.001, so the sweep includes the zero kernel, and
    // point 3000 is omega 3.
    for (std::size_t k = 0; k < points.size(); ++k) points[k] = 0.001 * static_cast<double>(k);
    array_t<double> serial(points.size()), parallel(points.size());
    f.getp()->set_num_threads(1);
    f.getp()->evaluate_array(points, serial, false);
    f.getp()->set_num_threads(4);
    f.getp()->evaluate_array(points, parallel, false);
    // Exact equality means that a result may depend neither on the thread that computed it nor on
    // the points computed before it. The fatal check stops at the first mismatch instead of
    // reporting thousands.
    for (std::size_t k = 0; k < points.size(); ++k) ASSERT_EQ(serial[k], parallel[k]) << "point " << k;
    // Ties one point to the closed form, since serial and parallel runs could agree and both be
    // wrong.
    EXPECT_NEAR(serial[3000], exp_sin_integral(3.0, 2.0), 1e-6);
}

}  // namespace
