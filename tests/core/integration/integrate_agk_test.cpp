/*
 * Drives the adaptive Gauss-Kronrod integrator to its different endings and checks value, error
 * estimate, status, message and number of samples. The integrate helper wraps the integrand in a
 * counter, runs the driver on a workspace kept between calls and gathers the results into one
 * outcome. Sample counts show which path a run took: ending with n intervals means one rule
 * application on the whole range and two for each of n - 1 bisections, so (2n - 1) times the
 * points of the rule. The last test calls the driver directly, because it looks at the output
 * arguments after an exception.
 */
#include "ulvane/core/integration/integrate_agk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/integration/driver_outcome.h"
#include "support/promises.h"

namespace {

using namespace ulvane::core::integration;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using outcome = ulvane::test::driver_outcome;

// Capacity is how many intervals the workspace can hold, limit how many this call may use; the
// tests set them apart to see which one ends the run.
template <class Rule, std::size_t Capacity = 1000>
outcome integrate(const std::function<double(double)>& f, double a, double b, double epsabs, double epsrel,
                  std::size_t limit) {
    // Static, so each pair of Rule and Capacity has one workspace and a call starts on whatever
    // the previous one left in it. The driver must therefore reset it, and the outcome keeps its
    // own copy of the interval count.
    static integration_workspace_t<Capacity> workspace;
    outcome out;
    // The comma operator counts first and then calls f, so a sample is counted even if f throws.
    const std::function<double(double)> counted = [&](double x) { return ++out.calls, f(x); };
    out.result = integrate_agk<Rule>(counted, a, b, epsabs, epsrel, limit, workspace, out.abserr, out.ok, out.message);
    out.intervals = workspace.m_size;
    return out;
}

double square(double x) { return x * x; }
double root(double x) { return std::sqrt(x); }
// 1000 unit steps on [0, 1]: far more bisections than any limit allows.
double square_wave(double x) { return std::fmod(std::floor(1000.0 * x), 2.0); }

TEST(integrate_agk, status_table) {
    using Rule = gk_storage<7>;
    const double third = 1.0 / 3.0;
    struct row {
        const char* name;
        std::function<double(double)> f;
        // The lower limit is 0 for the whole table, so only the upper one, b, is stored.
        double b, epsabs, epsrel;
        std::size_t limit;
        bool ok;
        std::string message;
        double expected;  // NaN: the result must be NaN
        double within;    // negative: the value is not checked
        long calls;       // -1: not checked
    };
    // The 7-point rule integrates x^2 exactly up to rounding, so the square rows end at the first
    // estimate or before it. An epsrel of 50 times the double epsilon, 1.1102230246251565e-14, is
    // accepted, while 1e-15 is refused without a sample. At limit 10 the square wave takes nine
    // bisections, 1 + 2 * 9 = 19 applications. NaN takes 21 samples at limits 2 and 3 alike: one
    // bisection follows the first estimate, and the third interval stays unused.
    const row rows[] = {
        {"epsrel below 50 eps", square, 1.0, 0.0, 1e-15, 1000, false,
         "tolerance cannot be achieved with given epsabs and epsrel", 0.0, 0.0, 0},
        {"epsrel at 50 eps", square, 1.0, 0.0, 1.1102230246251565e-14, 1000, true, "", third, 1e-15, 7},
        {"first estimate accepted", square, 1.0, 0.0, 1e-10, 1000, true, "", third, 1e-15, 7},
        {"first estimate at roundoff", square, 1.0, 1e-300, 0.0, 1000, false,
         "first attempt: cannot reach tolerance because of roundoff error", third, 1e-15, 7},
        {"limit 0", root, 1.0, 1e-14, 0.0, 0, false, "a maximum of one iteration was insufficient", 2.0 / 3.0, 1e-2, 7},
        {"limit 0, first estimate accepted", square, 1.0, 0.0, 1e-10, 0, true, "", third, 1e-15, 7},
        {"limit 1", root, 1.0, 1e-14, 0.0, 1, false, "a maximum of one iteration was insufficient", 2.0 / 3.0, 1e-2, 7},
        {"bisected to tolerance", root, 1.0, 1e-10, 0.0, 1000, true, "", 2.0 / 3.0, 1e-10, -1},
        {"roundoff in the loop", [](double x) { return std::exp(x); }, 10.0, 1e-300, 0.0, 1000, false,
         "roundoff error prevents tolerance from being achieved", std::expm1(10.0), 1e-9, -1},
        {"non-integrable pole", [](double x) { return 1.0 / std::fabs(x - 1.0 / 3.0); }, 1.0, 1e-10, 0.0, 1000, false,
         "bad integrand behavior found in the integration interval", 0.0, -1.0, -1},
        {"limit reached", square_wave, 1.0, 1e-12, 0.0, 10, false, "maximum number of subdivisions reached", 0.5, 0.1,
         7 * 19},
        {"NaN, limit 2", [](double) { return nan; }, 1.0, 1e-10, 0.0, 2, false,
         "maximum number of subdivisions reached", nan, 0.0, 21},
        {"NaN, limit 3", [](double) { return nan; }, 1.0, 1e-10, 0.0, 3, false, "could not integrate function", nan,
         0.0, 21},
        // An infinite estimate meets an infinite relative tolerance; it is still no integral.
        {"+inf", [](double) { return inf; }, 1.0, 0.0, 1e-10, 1000, false, "could not integrate function", 0.0, -1.0,
         -1},
        {"+inf, limit 0", [](double) { return inf; }, 1.0, 0.0, 1e-10, 0, false, "could not integrate function", 0.0,
         -1.0, 7},
        {"pole sampled at the midpoint", [](double x) { return 1.0 / ((x - 0.5) * (x - 0.5)); }, 1.0, 0.0, 1e-10, 1000,
         false, "could not integrate function", 0.0, -1.0, -1},
    };
    for (const row& r : rows) {
        const outcome out = integrate<Rule>(r.f, 0.0, r.b, r.epsabs, r.epsrel, r.limit);
        EXPECT_EQ(out.ok, r.ok) << r.name;
        EXPECT_EQ(out.message, r.message) << r.name;
        // NaN compares unequal to everything, itself included, so EXPECT_NEAR could not pass for
        // these rows.
        if (std::isnan(r.expected)) {
            EXPECT_TRUE(std::isnan(out.result)) << r.name;
        } else if (r.within >= 0.0) {
            // A within of 0 demands the exact value: the refused tolerance in the first row must
            // return exactly 0.
            EXPECT_NEAR(out.result, r.expected, r.within) << r.name;
        }
        if (r.calls >= 0) {
            EXPECT_EQ(out.calls, r.calls) << r.name;
        }
        // Successes without a fixed sample count are the ones that were bisected; there the
        // reported error must bound the true one.
        if (r.ok && r.calls < 0) {
            EXPECT_LE(std::fabs(out.result - r.expected), out.abserr) << r.name;
        }
    }
}

// Limit 0 is one rule application, a success only when its estimate meets the tolerance: a
// square root at an end, its inverse (which the rule never samples at 0) and a fast kernel
// fail; smooth and slowly oscillating integrands pass. The integral of e^-x cos(wx) over [0, 1]
// is (1 - e^-1 (cos w - w sin w)) / (1 + w^2).
TEST(integrate_agk, a_single_rule_application_keeps_the_promises_of_its_status) {
    const auto decay_cos = [](double w) {
        return (1.0 - std::exp(-1.0) * (std::cos(w) - w * std::sin(w))) / (1.0 + w * w);
    };
    struct row {
        const char* name;
        std::function<double(double)> f;
        double exact;
    };
    const std::vector<row> rows = {
        {"1/sqrt(t)", [](double t) { return 1.0 / std::sqrt(t); }, 2.0},
        {"sqrt(t)", root, 2.0 / 3.0},
        {"t^2", square, 1.0 / 3.0},
        {"e^-t", [](double t) { return std::exp(-t); }, 1.0 - std::exp(-1.0)},
        {"e^-t cos(1e-3 t)", [](double t) { return std::exp(-t) * std::cos(1e-3 * t); }, decay_cos(1e-3)},
        {"e^-t cos(10 t)", [](double t) { return std::exp(-t) * std::cos(10.0 * t); }, decay_cos(10.0)},
        {"e^-t cos(1e4 t)", [](double t) { return std::exp(-t) * std::cos(1e4 * t); }, decay_cos(1e4)},
    };
    // The rule size is a template parameter of the lambda, so that one body can name gk_storage<N>
    // for several sizes.
    const auto check = [&]<std::size_t N>() {
        for (const row& r : rows) {
            for (const double epsrel : {1e-6, 1e-10}) {
                // With epsabs 0 the tolerance is purely relative, and limit 0 rules out bisection,
                // which is why exactly N samples are expected.
                const outcome out = integrate<gk_storage<N>>(r.f, 0.0, 1.0, 0.0, epsrel, 0);
                EXPECT_EQ(out.calls, static_cast<long>(N)) << r.name;
                // Measured against the exact integral, not the computed one: for 1/sqrt(t) at
                // epsrel 1e-6 it is 2e-6.
                const double tolerance = epsrel * std::fabs(r.exact);
                EXPECT_TRUE(ulvane::test::keeps_its_promises(out.result, out.abserr, out.ok, r.exact, tolerance))
                    << r.name << " rule " << N << " epsrel " << epsrel;
                EXPECT_EQ(out.message, out.ok ? "" : "a maximum of one iteration was insufficient") << r.name;
            }
        }
    };
    // N appears in no argument and cannot be deduced, hence the explicit call of operator().
    check.template operator()<7>();
    check.template operator()<21>();
    check.template operator()<61>();
}

TEST(integrate_agk, first_estimates_are_the_rule_values) {
    // The rule hands back three error-related outputs; only abserr0 is compared below, the other
    // two are there to satisfy the signature.
    double abserr0 = 0.0, resabs0 = 0.0, resasc0 = 0.0;
    const double first = apply_gk_rule<gk_storage<7>>(root, 0.0, 1.0, abserr0, resabs0, resasc0);
    // Limits 0 and 1 both stop after the first estimate, so the driver must return the value of
    // the bare rule bit for bit.
    for (std::size_t limit : {0, 1}) {
        const outcome out = integrate<gk_storage<7>>(root, 0.0, 1.0, 1e-14, 0.0, limit);
        EXPECT_EQ(out.result, first);
        // The error estimate goes through pow; compilers may round its two instantiations apart.
        EXPECT_DOUBLE_EQ(out.abserr, abserr0);
    }
    const outcome roundoff = integrate<gk_storage<7>>(square, 0.0, 1.0, 1e-300, 0.0, 1000);
    // When roundoff stops the first attempt, the reported error is 50 epsilon times the result,
    // here about 3.7e-15 for a result of 1/3, and not the requested 1e-300.
    EXPECT_EQ(roundoff.abserr, 1.1102230246251565e-14 * roundoff.result);
}

// The comparisons are exact, so swapping the limits may change the sign of the result and nothing
// else, not even its last bit. Success is not required: an integrand that fails must fail with the
// same message after the same number of samples both ways.
TEST(integrate_agk, reversed_limits_give_the_exact_negation) {
    const std::function<double(double)> integrands[] = {root, square_wave,
                                                        [](double x) { return std::exp(-x) * std::cos(20.0 * x); },
                                                        [](double x) { return std::log(x + 1e-3); }};
    for (const auto& f : integrands) {
        const outcome forward = integrate<gk_storage<21>>(f, 0.0, 1.0, 1e-11, 1e-11, 200);
        const outcome backward = integrate<gk_storage<21>>(f, 1.0, 0.0, 1e-11, 1e-11, 200);
        EXPECT_EQ(backward.result, -forward.result);
        EXPECT_EQ(backward.abserr, forward.abserr);
        EXPECT_EQ(backward.ok, forward.ok);
        EXPECT_EQ(backward.message, forward.message);
        EXPECT_EQ(backward.calls, forward.calls);
    }
}

// A limit of 5000 on a workspace of 1000 must neither write past its end nor change the outcome.
// Both runs stop at 1000 intervals, which takes 999 bisections and 15 * 1999 = 29985 samples.
TEST(integrate_agk, limits_above_the_capacity_act_as_the_capacity) {
    const outcome at_capacity = integrate<gk_storage<15>>(square_wave, 0.0, 1.0, 1e-12, 0.0, 1000);
    const outcome above = integrate<gk_storage<15>>(square_wave, 0.0, 1.0, 1e-12, 0.0, 5000);
    EXPECT_EQ(at_capacity.intervals, 1000u);
    EXPECT_EQ(above.intervals, 1000u);
    EXPECT_EQ(above.result, at_capacity.result);
    EXPECT_EQ(above.abserr, at_capacity.abserr);
    EXPECT_EQ(above.message, "maximum number of subdivisions reached");
    EXPECT_EQ(above.calls, 15 * (2 * 1000 - 1));
}

// The same rule with a capacity of 8, far below the limit of 1000: seven bisections fill the
// workspace, 15 applications of 15 points make 225 samples, and the message is that of a reached
// limit.
TEST(integrate_agk, full_workspace_ends_the_integration_with_its_message) {
    const outcome out = integrate<gk_storage<15>, 8>(square_wave, 0.0, 1.0, 1e-12, 0.0, 1000);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "maximum number of subdivisions reached");
    EXPECT_EQ(out.intervals, 8u);
    EXPECT_EQ(out.calls, 15 * (2 * 8 - 1));
}

TEST(integrate_agk, integrand_failures_pass_through) {
    integration_workspace_t<1000> workspace;
    // The outputs start with values the driver would not leave behind, so the checks after the
    // throw show that it has written them.
    double abserr = -1.0;
    bool ok = false;
    std::string message = "stale";
    const std::function<double(double)> empty;
    EXPECT_THROW(integrate_agk<gk_storage<31>>(empty, 0.0, 1.0, 1e-10, 0.0, 100, workspace, abserr, ok, message),
                 std::bad_function_call);
    // The outputs are reset before the first sample is taken, so ok reads true after a throw; the
    // exception is what tells the caller that there is no result.
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, "");
    EXPECT_EQ(abserr, 0.0);
    const std::function<double(double)> throwing = [](double x) -> double {
        if (x > 0.9) throw std::runtime_error("evaluation failed");
        return x;
    };
    // The rule has nodes above 0.9 on [0, 1], so the first application already throws. The
    // workspace is the one the previous throw left behind.
    EXPECT_THROW(integrate_agk<gk_storage<31>>(throwing, 0.0, 1.0, 1e-10, 0.0, 100, workspace, abserr, ok, message),
                 std::runtime_error);
}

}  // namespace
