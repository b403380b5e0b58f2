/*
 * Exercises adaptive integration over a half line [lower, infinity), which the driver carries out
 * on t in [0, 1] through half_line_integrand_t. The local integrate helper wraps the integrand to
 * count its calls, runs the driver and copies the value, error, status and workspace figures into
 * an outcome. The tests then cover convergence, extrapolation, the failure messages and the
 * honesty of the error estimate. Workspaces are static and reused between calls, so their figures
 * are read right after each run.
 */
#include "ulvane/core/integration/integrate_agk_semi_infinite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/integration/driver_outcome.h"

namespace {

using namespace ulvane::core::integration;

constexpr double pi = 3.141592653589793;
constexpr long double euler_gamma = 0.5772156649015328606065120900824024L;

struct outcome : ulvane::test::driver_outcome {
    long infinite_samples = 0;  // calls at x = infinity, that is at t = 0
    // Plain sum over the intervals left in the workspace, kept to tell an extrapolated result from
    // an ordinary one.
    double interval_sum = 0.0;
};

// Each Capacity has its own static workspace, which still holds the previous run's intervals when
// the driver starts. The message argument preloads the text that the driver receives.
template <std::size_t Capacity = 1000>
outcome integrate(const std::function<double(double)>& f, double epsabs, double epsrel, double lower = 0.0,
                  std::string message = "") {
    static integration_workspace_t<Capacity> workspace;
    outcome out;
    out.message = std::move(message);
    const std::function<double(double)> recorded = [&](double x) {
        out.calls += 1;
        out.infinite_samples += std::isinf(x);
        return f(x);
    };
    // g keeps the address of recorded, which therefore has to outlive the driver call.
    const half_line_integrand_t g{&recorded, lower};
    out.result = integrate_agk_semi_infinite(g, 0.0, 1.0, epsabs, epsrel, workspace, out.abserr, out.ok, out.message);
    out.intervals = workspace.m_size;
    out.interval_sum = workspace.sum_results();
    return out;
}

TEST(integrate_agk_semi_infinite, converges_on_standard_integrals) {
    struct row {
        const char* name;
        std::function<double(double)> f;
        double epsabs, lower, exact;
    };
    const row rows[] = {
        {"exp(-x)", [](double x) { return std::exp(-x); }, 1e-10, 0.0, 1.0},
        {"exp(-x) from 2", [](double x) { return std::exp(-x); }, 1e-10, 2.0, std::exp(-2.0)},
        {"1/(1+x^2)", [](double x) { return 1.0 / (1.0 + x * x); }, 1e-12, 0.0, pi / 2},
        {"1/((1+x) sqrt x)", [](double x) { return 1.0 / ((1.0 + x) * std::sqrt(x)); }, 1e-10, 0.0, pi},
    };
    for (const row& r : rows) {
        // A relative tolerance of 0 leaves the absolute one as the only target.
        const outcome out = integrate(r.f, r.epsabs, 0.0, r.lower);
        EXPECT_TRUE(out.ok) << r.name << ": " << out.message;
        EXPECT_EQ(out.message, "") << r.name;
        EXPECT_LE(out.abserr, r.epsabs) << r.name;
        EXPECT_NEAR(out.result, r.exact, r.epsabs) << r.name;
        EXPECT_EQ(out.infinite_samples, 0) << r.name;
    }
}

TEST(integrate_agk_semi_infinite, singular_integrand_returns_the_extrapolated_value) {
    const outcome out = integrate([](double x) { return 1.0 / ((1.0 + x) * std::sqrt(x)); }, 1e-10, 0.0);
    ASSERT_TRUE(out.ok);
    // In t the integrand becomes 1 / sqrt(t (1 - t)), singular at both ends. The interval sum is
    // still off by more than 1e-4 while the returned value is within 1e-10, so the result must
    // come from extrapolation.
    EXPECT_GT(std::fabs(out.interval_sum - pi), 1e-4);
    EXPECT_NEAR(out.result, pi, 1e-10);
}

TEST(integrate_agk_semi_infinite, failures_report_a_status) {
    const outcome divergent = integrate([](double x) { return 1.0 / (1.0 + x); }, 1e-8, 0.0);
    EXPECT_FALSE(divergent.ok);
    const std::vector<std::string> failures{
        "number of iterations was insufficient", "cannot reach tolerance because of roundoff error",
        "bad integrand behavior found in the integration interval",
        "roundoff error detected in the extrapolation table", "integral is divergent, or slowly convergent"};
    // In t this integrand is 1/t, whose integral diverges logarithmically. The test accepts
    // whichever of the five failures is met first.
    EXPECT_NE(std::find(failures.begin(), failures.end(), divergent.message), failures.end()) << divergent.message;

    const outcome unreachable = integrate([](double x) { return std::exp(-x); }, 0.0, 1e-15);
    EXPECT_FALSE(unreachable.ok);
    EXPECT_EQ(unreachable.message, "tolerance cannot be achieved with given epsabs and epsrel");
    EXPECT_EQ(unreachable.result, 0.0);
    EXPECT_EQ(unreachable.abserr, 0.0);
    // The tolerances are rejected before the integrand is sampled, so the result and the error
    // stay 0.
    EXPECT_EQ(unreachable.calls, 0);

    // 1/(1+x)^2 maps onto the constant 1 in t: the first estimate sits at the roundoff floor.
    const outcome first = integrate([](double x) { return 1.0 / ((1.0 + x) * (1.0 + x)); }, 1e-300, 0.0);
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(first.message, "cannot reach tolerance because of roundoff error on first attempt");
    EXPECT_NEAR(first.result, 1.0, 1e-15);
    // 21 calls are a single application of the 21-point rule: the driver gives up without
    // bisecting, yet still hands back its estimate.
    EXPECT_EQ(first.calls, 21);
}

TEST(integrate_agk_semi_infinite, non_finite_estimates_are_failures) {
    struct row {
        const char* name;
        std::function<double(double)> f;
        double epsabs, epsrel;
    };
    // The pole is hit directly, because t = 1/2 is the centre of [0, 1] and the first rule samples
    // it. Comparisons with NaN are false, so a plain error-against-tolerance test cannot be relied
    // on to notice such estimates.
    const row rows[] = {
        {"+inf, relative tolerance", [](double) { return std::numeric_limits<double>::infinity(); }, 0.0, 1e-10},
        {"+inf, both tolerances", [](double) { return std::numeric_limits<double>::infinity(); }, 1e-10, 1e-10},
        {"pole at x = 1 (t = 1/2)", [](double x) { return 1.0 / ((x - 1.0) * (x - 1.0)); }, 0.0, 1e-10},
    };
    for (const row& r : rows) {
        const outcome out = integrate(r.f, r.epsabs, r.epsrel);
        EXPECT_FALSE(out.ok) << r.name << ": " << out.result << " +- " << out.abserr;
        EXPECT_FALSE(out.message.empty()) << r.name;
        // At least one of the value and the error must stay non-finite, so a caller never sees an
        // ordinary-looking pair.
        EXPECT_FALSE(std::isfinite(out.result) && std::isfinite(out.abserr)) << r.name;
    }
}

TEST(integrate_agk_semi_infinite, success_leaves_the_message_alone) {
    const outcome out = integrate([](double x) { return std::exp(-x); }, 1e-10, 0.0, 0.0, "earlier text");
    EXPECT_TRUE(out.ok);
    // Success does not clear the text, so ok, not an empty message, tells whether the run
    // succeeded.
    EXPECT_EQ(out.message, "earlier text");
}

TEST(integrate_agk_semi_infinite, full_workspace_ends_the_integration_with_its_message) {
    const outcome out = integrate<16>([](double x) { return 1.0 / (1.0 + x); }, 1e-8, 0.0);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "number of iterations was insufficient");
    // The divergent integrand keeps asking for bisections, and a capacity of 16 ends the run at 15
    // intervals.
    EXPECT_EQ(out.intervals, 15u);
}

// Roundoff met during extrapolation: the error of the large intervals still to be bisected
// belongs to the estimate. Without it abserr would be about 5e-14 and 6e-15 here, far
// below the true errors (about 2e-10 and 1e-13).
TEST(integrate_agk_semi_infinite, roundoff_in_extrapolation_keeps_the_correction_in_the_error) {
    for (const double rate : {0.05, 0.2}) {
        const double epsabs = rate == 0.05 ? 1e-13 : 1e-14;
        const outcome out = integrate([rate](double x) { return std::exp(-rate * x) * std::log(x); }, epsabs, 0.0);
        // The integral of exp(-r x) log x over the half line is -(gamma + log r) / r, about 48.4
        // for r = 0.05 and 5.16 for r = 0.2. It is evaluated in long double so that the reference
        // adds little error of its own.
        const long double exact = -(euler_gamma + std::log(static_cast<long double>(rate))) / rate;
        EXPECT_FALSE(out.ok) << rate;
        EXPECT_EQ(out.message, "cannot reach tolerance because of roundoff error") << rate;
        EXPECT_GE(out.abserr, static_cast<double>(std::fabs(out.result - exact))) << rate;
        // The upper bound keeps a uselessly large estimate from passing the check above.
        EXPECT_LT(out.abserr, 1e-4) << rate;
    }
}

}  // namespace
