#include "ulvane/core/integration/filon_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/integration/gauss_legendre.h"
#include "support/promises.h"

namespace {

using namespace ulvane::core::integration;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

template <class Member>
class filon_family : public ::testing::Test {};

template <filon_kernel K, std::size_t N>
struct member {
    static constexpr filon_kernel kernel = K;
    static constexpr std::size_t points = N;
};
using all_members =
    ::testing::Types<member<filon_kernel::sine, 61>, member<filon_kernel::sine, 51>, member<filon_kernel::sine, 31>,
                     member<filon_kernel::sine, 21>, member<filon_kernel::sine, 15>, member<filon_kernel::sine, 7>,
                     member<filon_kernel::cosine, 61>, member<filon_kernel::cosine, 51>,
                     member<filon_kernel::cosine, 31>, member<filon_kernel::cosine, 21>,
                     member<filon_kernel::cosine, 15>, member<filon_kernel::cosine, 7>>;
TYPED_TEST_SUITE(filon_family, all_members);

template <class M>
double rule(const std::function<double(double)>& f, double a, double b, double omega) {
    return evaluate_filon_rule<M::kernel, M::points>(f, a, b, omega);
}

struct bisection {
    double result = 0.0;
    bool not_converged = false;
    double error_sum = 0.0;
};

template <class M>
bisection bisect(const std::function<double(double)>& f, double a, double b, double omega, double tolerance,
                 int depth) {
    bisection out;
    out.result = integrate_filon_interval<M::kernel, M::points>(f, a, b, omega, tolerance, depth, out.not_converged,
                                                                out.error_sum);
    return out;
}

long double kernel_value(filon_kernel k, long double x) { return k == filon_kernel::sine ? std::sin(x) : std::cos(x); }

// The integral of f(x) K(omega x) over [a, b] for a smooth f: composite 30-point Gauss-Legendre
// sums in long double, on panels over which the kernel turns at most a radian.
double smooth_reference(long double (*f)(long double), filon_kernel k, double omega, double a, double b) {
    static const auto gauss = ulvane::test::golub_welsch(30);
    const auto g = [&](long double x) { return f(x) * kernel_value(k, omega * x); };
    const auto panels = static_cast<std::size_t>(40.0 + std::fabs(omega) * (b - a));
    return static_cast<double>(ulvane::test::gauss_legendre_integral(g, a, b, panels, gauss));
}

struct outcome {
    double value = 0.0;
    double abserr = 0.0;
    bool ok = false;
};

// integrate_filon (depth 1000) by the member of the given kernel and sample count.
outcome integrate_member(filon_kernel kernel, std::size_t n, long double (*f)(long double), double a, double b,
                         double omega, double tolerance) {
    const std::function<double(double)> g = [f](double x) { return static_cast<double>(f(x)); };
    outcome out;
    std::string message;
#define ULVANE_RUN_MEMBER(N, K, name) \
    if (kernel == K && n == N)        \
        out.value = integrate_filon<K, N>(g, a, b, omega, tolerance, 1000, out.abserr, out.ok, message);
    ULVANE_FILON_MEMBERS(ULVANE_RUN_MEMBER)
#undef ULVANE_RUN_MEMBER
    return out;
}

// A success lies within its tolerance itself, and the outcome keeps the promises of its status.
::testing::AssertionResult succeeds_only_within(const outcome& o, double exact, double tolerance) {
    const double error = std::fabs(o.value - exact);
    if (o.ok && !(error <= tolerance))
        return ::testing::AssertionFailure() << "ok with error " << error << " against tolerance " << tolerance;
    return ulvane::test::keeps_its_promises(o.value, o.abserr, o.ok, exact, tolerance);
}

long double gaussian(long double x) { return std::exp(-x * x); }

TYPED_TEST(filon_family, quadratics_are_integrated_exactly_at_every_frequency) {
    using M = TypeParam;
    const auto quadratic = [](auto x) { return 1.5 - 2.0 * x + 0.75 * x * x; };
    const double a = -0.3, b = 1.7;
    const auto gauss = ulvane::test::golub_welsch(30);
    const long double size =
        ulvane::test::gauss_legendre_integral([&](long double x) { return std::fabs(quadratic(x)); }, a, b, 200, gauss);
    for (const double omega : {0.0, 1e-3, 0.05, 0.4, 0.5, 1.0, 3.0, 10.0, 47.5, 200.0, 2000.0}) {
        const long double exact = ulvane::test::gauss_legendre_integral(
            [&](long double x) { return quadratic(x) * kernel_value(M::kernel, omega * x); }, a, b,
            200 + static_cast<std::size_t>(2 * omega), gauss);
        // Where 6 |theta| <= 1 the coefficients are truncated series, exact to about 1e-12.
        const double theta = (b - a) / (M::points - 1) * omega;
        const double tolerance = (6 * theta <= 1.0 ? 2e-12 : 1e-14) * static_cast<double>(size);
        const double result = rule<M>([&](double x) { return quadratic(x); }, a, b, omega);
        EXPECT_NEAR(result, static_cast<double>(exact), tolerance) << "omega " << omega;
    }
}

TYPED_TEST(filon_family, empty_interval_samples_nothing) {
    using M = TypeParam;
    int calls = 0;
    const std::function<double(double)> f = [&](double x) { return ++calls, x; };
    EXPECT_EQ(rule<M>(f, 0.75, 0.75, 3.0), 0.0);
    bisection out{0.0, false, 0.5};
    out.result =
        integrate_filon_interval<M::kernel, M::points>(f, 0.75, 0.75, 3.0, 0.0, 1000, out.not_converged, out.error_sum);
    EXPECT_EQ(out.result, 0.0);
    EXPECT_FALSE(out.not_converged);
    EXPECT_EQ(out.error_sum, 0.5);
    EXPECT_EQ(calls, 0);
}

TYPED_TEST(filon_family, zero_frequency_gives_zero_or_simpson) {
    using M = TypeParam;
    const auto f = [](double x) { return std::exp(x); };
    const double result = rule<M>(f, 0.0, 1.0, 0.0);
    if (M::kernel == filon_kernel::sine) {
        EXPECT_EQ(result, 0.0);
        return;
    }
    const double h = 1.0 / (M::points - 1);
    double simpson = f(0.0) + f(1.0);
    for (std::size_t i = 1; i + 1 < M::points; ++i) simpson += (i % 2 == 1 ? 4.0 : 2.0) * f(i * h);
    EXPECT_NEAR(result, h / 3.0 * simpson, 4e-16 * simpson * h);
}

TYPED_TEST(filon_family, reversed_limits_negate) {
    using M = TypeParam;
    const auto f = [](double x) { return std::exp(-x) / (1.0 + x); };
    const double forward = rule<M>(f, 0.2, 3.1, 4.5);
    EXPECT_NEAR(rule<M>(f, 3.1, 0.2, 4.5), -forward, 1e-15);
    const bisection down = bisect<M>(f, 3.1, 0.2, 4.5, 1e-12, 1000);
    EXPECT_NEAR(down.result, -bisect<M>(f, 0.2, 3.1, 4.5, 1e-12, 1000).result, 1e-14);
}

TYPED_TEST(filon_family, bisection_reaches_the_tolerance) {
    using M = TypeParam;
    // f = exp(-x) on [0, 4] at omega = 7: the integral has a closed form.
    const auto f = [](double x) { return std::exp(-x); };
    const double omega = 7.0, e = std::exp(-4.0), s = std::sin(4.0 * omega), c = std::cos(4.0 * omega);
    const double exact =
        M::kernel == filon_kernel::sine ? (omega - e * (s + omega * c)) / 50.0 : (1.0 - e * (c - omega * s)) / 50.0;
    const bisection out = bisect<M>(f, 0.0, 4.0, omega, 1e-11, 1000);
    EXPECT_FALSE(out.not_converged);
    EXPECT_NEAR(out.result, exact, 1e-10);
    EXPECT_LE(out.error_sum, 1e-10);
}

// An interval accepted at the top takes its quarters' estimate, corrected by a fifteenth of its
// difference from the halves', with an error bound that covers the true error; one that may
// not look deeper keeps its halves, corrected alike, and is not converged.
TEST(filon_rule, accepted_intervals_take_the_finest_estimate_corrected_by_a_fifteenth) {
    using M = member<filon_kernel::cosine, 15>;
    const auto f = [](double x) { return std::exp(2.0 * x); };
    const double omega = 5.0;
    // The integral of e^(2x) cos(5x) over [0, 2]: e^(2x) (2 cos 5x + 5 sin 5x) / 29.
    const double exact = (std::exp(4.0) * (2.0 * std::cos(10.0) + 5.0 * std::sin(10.0)) - 2.0) / 29.0;
    const double halves = rule<M>(f, 0.0, 1.0, omega) + rule<M>(f, 1.0, 2.0, omega);
    const double quarters = (rule<M>(f, 0.0, 0.5, omega) + rule<M>(f, 0.5, 1.0, omega)) +
                            (rule<M>(f, 1.0, 1.5, omega) + rule<M>(f, 1.5, 2.0, omega));
    const bisection passed = bisect<M>(f, 0.0, 2.0, omega, 1e-3, 1000);
    EXPECT_FALSE(passed.not_converged);
    EXPECT_EQ(passed.result, quarters + (quarters - halves) / 15.0);
    EXPECT_GE(passed.error_sum, std::fabs(passed.result - exact));
    EXPECT_LE(passed.error_sum, 1e-3);
    for (const int depth : {0, -3}) {
        const bisection exhausted = bisect<M>(f, 0.0, 2.0, omega, 1e-3, depth);
        const double d = halves - rule<M>(f, 0.0, 2.0, omega);
        EXPECT_TRUE(exhausted.not_converged);
        EXPECT_EQ(exhausted.result, halves + d / 15.0);
        EXPECT_GE(exhausted.error_sum, std::fabs(exhausted.result - exact));
    }
}

TEST(filon_rule, flag_and_error_sum_accumulate_across_calls) {
    using M = member<filon_kernel::sine, 7>;
    const std::function<double(double)> f = [](double x) { return std::cos(x); };
    bool not_converged = false;
    double error_sum = 0.0;
    for (int call = 0; call < 2; ++call) {
        integrate_filon_interval<M::kernel, M::points>(f, 0.0, 1.0, 2.0, 0.0, 0, not_converged, error_sum);
    }
    const bisection once = bisect<M>(f, 0.0, 1.0, 2.0, 0.0, 0);
    EXPECT_TRUE(not_converged);
    EXPECT_EQ(error_sum, once.error_sum + once.error_sum);
}

TEST(filon_rule, nan_at_the_lower_limit_spoils_the_result_and_convergence) {
    using M = member<filon_kernel::cosine, 21>;
    const auto f = [](double x) { return x == 0.0 ? nan : 1.0 / (1.0 + x); };
    const bisection out = bisect<M>(f, 0.0, 1.0, 3.0, 1e-10, 30);
    EXPECT_TRUE(std::isnan(out.result));
    EXPECT_TRUE(std::isnan(out.error_sum));
    EXPECT_TRUE(out.not_converged);
}

TEST(filon_rule, samples_in_ascending_order_right_half_descended_first) {
    using M = member<filon_kernel::sine, 7>;
    std::vector<double> calls;
    const std::function<double(double)> recorded = [&](double x) { return calls.push_back(x), 1.0 + x * x * x; };
    bool not_converged = false;
    double error_sum = 0.0;
    integrate_filon_interval<M::kernel, M::points>(recorded, 0.0, 8.0, 1.0, 0.0, 2, not_converged, error_sum);
    // The whole, the halves, the quarters; then the right half's quarters before the left half's.
    std::vector<double> expected;
    const double intervals[][2] = {{0, 8}, {0, 4}, {4, 8}, {0, 2}, {2, 4}, {4, 6}, {6, 8}, {4, 5},
                                   {5, 6}, {6, 7}, {7, 8}, {0, 1}, {1, 2}, {2, 3}, {3, 4}};
    for (const auto& [a, b] : intervals) {
        for (int i = 0; i < 7; ++i) expected.push_back(i * ((b - a) / 6.0) + a);
    }
    EXPECT_EQ(calls, expected);
}

// Integrals whose bisection would fail everywhere without an end: the work stops at the
// budget and the outcome says so.
TEST(integrate_filon, unreachable_tolerances_end_within_the_budget) {
    constexpr std::size_t n = 61;
    const std::size_t bound = n * (3 + filon_rule_budget<n>(0.0, 3.0, 10.0));
    struct row {
        const char* name;
        std::function<double(double)> f;
        double tolerance;
    };
    const row rows[] = {
        {"tolerance 0", [](double x) { return std::exp(x); }, 0.0},
        {"rounding-level tolerance", [](double x) { return std::exp(x); }, 1e-300},
        {"NaN integrand", [](double) { return nan; }, 1e-8},
    };
    for (const row& r : rows) {
        std::size_t calls = 0;
        const std::function<double(double)> counted = [&](double x) { return ++calls, r.f(x); };
        double abserr = 0.0;
        bool ok = true;
        std::string message;
        integrate_filon<filon_kernel::cosine, n>(counted, 0.0, 3.0, 10.0, r.tolerance, 1000, abserr, ok, message);
        EXPECT_FALSE(ok) << r.name;
        EXPECT_EQ(message, "maximum number of iterations reached") << r.name;
        EXPECT_LE(calls, bound) << r.name;
    }
}

TEST(integrate_filon, converged_integral_reports_success) {
    const std::function<double(double)> f = [](double x) { return x * x; };
    double abserr = 1.0;
    bool ok = false;
    std::string message = "stale";
    const double result = integrate_filon<filon_kernel::sine, 21>(f, 0.0, 1.0, 2.0, 1e-12, 1000, abserr, ok, message);
    // [-x^2 cos(2x) / 2 + x sin(2x) / 2 + cos(2x) / 4] from 0 to 1.
    const double exact = std::sin(2.0) / 2.0 - std::cos(2.0) / 4.0 - 0.25;
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, "");
    EXPECT_NEAR(result, exact, 1e-12);
    EXPECT_LE(abserr, 1e-11);
}

// Smooth integrands and square roots at either end, at frequencies from 1e-3 to 1e4: a success
// lies within the tolerance and the error estimate bounds the error. The references are
// composite Gauss-Legendre sums in long double, over u with x = a + u^2 (or b - u^2) where a
// square root would spoil them, with panels short against the kernel's period.
TEST(integrate_filon, results_keep_the_promises_of_their_status) {
    using real = long double;
    struct row {
        const char* name;
        double a, b;
        real (*f)(real);
        int root_at;  // -1: a square root at a, +1: at b, 0: smooth
    };
    const row rows[] = {
        {"sqrt(x)", 0.0, 1.0, [](real x) { return std::sqrt(x); }, -1},
        {"sqrt(1 - x)", 0.0, 1.0, [](real x) { return std::sqrt(1.0L - x); }, 1},
        {"e^-x", 0.3, 4.0, [](real x) { return std::exp(-x); }, 0},
        {"1/(1 + x^2)", 0.0, 1.0, [](real x) { return 1.0L / (1.0L + x * x); }, 0},
    };
    const auto gauss = ulvane::test::golub_welsch(30);
    const auto reference = [&](const row& r, filon_kernel k, double omega) {
        // Over u: x itself, or a + u^2, or b - u^2.
        const real lower = r.root_at == 0 ? r.a : 0.0L;
        const real upper = r.root_at == 0 ? r.b : std::sqrt(static_cast<real>(r.b - r.a));
        const auto g = [&](real u) {
            const real x = r.root_at == 0 ? u : r.root_at < 0 ? r.a + u * u : r.b - u * u;
            return r.f(x) * kernel_value(k, omega * x) * (r.root_at == 0 ? 1.0L : 2.0L * u);
        };
        const auto panels = static_cast<std::size_t>(40.0 + std::fabs(omega) * (r.b - r.a));
        return static_cast<double>(ulvane::test::gauss_legendre_integral(g, lower, upper, panels, gauss));
    };
    const auto check = [&]<filon_kernel K, std::size_t N>(const row& r, double omega, double exact) {
        const std::function<double(double)> f = [&](double x) { return static_cast<double>(r.f(x)); };
        for (const double tolerance : {1e-6, 1e-10}) {
            double abserr = 0.0;
            bool ok = false;
            std::string message;
            const double value = integrate_filon<K, N>(f, r.a, r.b, omega, tolerance, 1000, abserr, ok, message);
            EXPECT_TRUE(ulvane::test::keeps_its_promises(value, abserr, ok, exact, tolerance))
                << r.name << (K == filon_kernel::sine ? " sin" : " cos") << " N " << N << " omega " << omega
                << " tolerance " << tolerance;
        }
    };
    for (const row& r : rows) {
        for (const double omega : {1e-3, 1.0, 20.0, 100.0, 1000.0, 1e4}) {
            const double sine = reference(r, filon_kernel::sine, omega);
            const double cosine = reference(r, filon_kernel::cosine, omega);
            check.template operator()<filon_kernel::sine, 7>(r, omega, sine);
            check.template operator()<filon_kernel::sine, 15>(r, omega, sine);
            check.template operator()<filon_kernel::sine, 61>(r, omega, sine);
            check.template operator()<filon_kernel::cosine, 7>(r, omega, cosine);
            check.template operator()<filon_kernel::cosine, 21>(r, omega, cosine);
            check.template operator()<filon_kernel::cosine, 51>(r, omega, cosine);
        }
    }
}

}  // namespace

// Smooth amplitudes on [0.3, 4] from omega 1e-3 to 1e12: Filon's rule integrates the kernel
// exactly, so a smooth amplitude is easy at every frequency, a success within the tolerance
// and not a giving up. The integral of e^(-kx) cos(wx) is [e^(-kx) (w sin wx - k cos wx)]
// / (k^2 + w^2) between the limits, of e^(-kx) sin(wx) -[e^(-kx) (k sin wx + w cos wx)] / (k^2 +
// w^2), here in long double. Above omega 1e4 every case takes at most seven rule applications.
TEST(integrate_filon, smooth_amplitudes_are_easy_at_every_frequency) {
    using real = long double;
    const double a = 0.3, b = 4.0;
    const auto exact = [&](filon_kernel kernel, real k, real w) {
        const auto antiderivative = [&](real x) {
            const real s = std::sin(w * x), c = std::cos(w * x);
            return std::exp(-k * x) * (kernel == filon_kernel::cosine ? w * s - k * c : -(k * s + w * c)) /
                   (k * k + w * w);
        };
        return static_cast<double>(antiderivative(b) - antiderivative(a));
    };
    const auto check = [&]<filon_kernel K, std::size_t N>(double k, double omega, double tolerance) {
        long calls = 0;
        const std::function<double(double)> f = [&](double x) { return ++calls, std::exp(-k * x); };
        double abserr = 0.0;
        bool ok = false;
        std::string message;
        const double value = integrate_filon<K, N>(f, a, b, omega, tolerance, 1000, abserr, ok, message);
        const double reference = exact(K, k, omega);
        const char* name = K == filon_kernel::sine ? " sin" : " cos";
        EXPECT_TRUE(ok) << "e^-" << k << "x" << name << " N " << N << " omega " << omega << ": " << message;
        EXPECT_TRUE(ulvane::test::keeps_its_promises(value, abserr, ok, reference, tolerance / 2.0))
            << "e^-" << k << "x" << name << " N " << N << " omega " << omega << " tolerance " << tolerance;
        if (omega >= 1e5) {
            EXPECT_LE(calls, static_cast<long>(7 * N)) << name << " N " << N << " omega " << omega;
        }
    };
    for (const double omega : {1e-3, 0.1, 10.0, 300.0, 1e4, 1e6, 1e8, 1e10, 1e12}) {
        for (const double k : {1.0, 2.0}) {
            for (const double tolerance : {1e-6, 1e-10}) {
#define ULVANE_CHECK_MEMBER(N, kernel, name) check.template operator()<kernel, N>(k, omega, tolerance);
                ULVANE_FILON_MEMBERS(ULVANE_CHECK_MEMBER)
#undef ULVANE_CHECK_MEMBER
            }
        }
    }
}

// A Gaussian amplitude over [0, 3] at every rule, kernel and tolerance from omega 1e-3 to 1e4 is
// integrable, and within the tolerance. Its rule's error passes through zero as h shrinks
// where the kernel turns about a radian a sample; at omega 10 that left the halves of [0, 3] as
// far off as the quarters, and the three levels once made the 15-point cosine ok 5.5 tolerances
// off with an estimate 120 times below its error.
TEST(integrate_filon, a_gaussian_amplitude_is_within_the_tolerance_at_every_frequency) {
    for (int j = -6; j <= 8; ++j) {
        const double omega = std::pow(10.0, j / 2.0);
        for (const filon_kernel kernel : {filon_kernel::cosine, filon_kernel::sine}) {
            const double exact = smooth_reference(gaussian, kernel, omega, 0.0, 3.0);
            for (const std::size_t n : {61, 51, 31, 21, 15, 7}) {
                for (const double tolerance : {1e-6, 1e-10}) {
                    const outcome o = integrate_member(kernel, n, gaussian, 0.0, 3.0, omega, tolerance);
                    const char* name = kernel == filon_kernel::sine ? " sin" : " cos";
                    EXPECT_TRUE(o.ok) << name << " N " << n << " omega " << omega << " tolerance " << tolerance;
                    EXPECT_TRUE(succeeds_only_within(o, exact, tolerance))
                        << name << " N " << n << " omega " << omega << " tolerance " << tolerance;
                }
            }
        }
    }
}

// Integrals whose three levels once agreed by chance, the whole far off and the halves, coarser
// than a radian a sample, nearly as far off as the quarters: each was called converged one to
// six tolerances off.
TEST(integrate_filon, levels_that_agree_by_chance_are_no_success) {
    struct row {
        const char* name;
        long double (*f)(long double);
        double a, b, log_omega;
        filon_kernel kernel;
        std::size_t n;
        double tolerance;
    };
    constexpr auto cosine = filon_kernel::cosine, sine = filon_kernel::sine;
    const auto decay = [](long double x) { return std::exp(-x); };
    const auto lorentzian = [](long double x) { return 1.0L / (1.0L + x * x); };
    const row rows[] = {
        {"e^-x", decay, 0.3, 4.0, 0.6875, cosine, 7, 1e-6},
        {"e^-x^2", gaussian, 0.0, 3.0, 1.0, cosine, 15, 1e-10},
        {"e^-x^2", gaussian, 0.0, 3.0, 1.625, sine, 51, 1e-10},
        {"e^-x^2", gaussian, 0.0, 3.0, 1.6875, sine, 51, 1e-10},
        {"1/(1 + x^2)", lorentzian, 0.0, 1.0, 1.625, cosine, 15, 1e-10},
        {"1/(1 + x^2)", lorentzian, 0.0, 1.0, 1.6875, cosine, 15, 1e-10},
        {"1/(1 + x^2)", lorentzian, 0.0, 1.0, 1.6875, sine, 21, 1e-10},
        {"1/(1 + x^2)", lorentzian, 0.0, 1.0, 1.75, sine, 21, 1e-10},
        {"1/(1 + x^2)", lorentzian, 0.0, 1.0, 1.8125, sine, 21, 1e-10},
    };
    for (const row& r : rows) {
        const double omega = std::pow(10.0, r.log_omega);
        const outcome o = integrate_member(r.kernel, r.n, r.f, r.a, r.b, omega, r.tolerance);
        EXPECT_TRUE(succeeds_only_within(o, smooth_reference(r.f, r.kernel, omega, r.a, r.b), r.tolerance))
            << r.name << (r.kernel == sine ? " sin" : " cos") << " N " << r.n << " omega " << omega;
    }
}

// A square root at an end of the range is no smooth amplitude: the samples see its third
// differences shrink as sqrt(h), not h^3, and the bisection keeps to the end until its samples
// follow the kernel, where the three levels are honest about it. The integral of sqrt(x)
// cos(wx) over [0, 1] is that of 2 u^2 cos(w u^2) over [0, 1], smooth for Gauss-Legendre.
TEST(integrate_filon, a_square_root_at_an_end_is_followed_down_to_the_kernel) {
    const auto gauss = ulvane::test::golub_welsch(30);
    const double omega = 2e3;
    const auto g = [omega](long double u) { return 2.0L * u * u * std::cos(omega * u * u); };
    const double exact = static_cast<double>(ulvane::test::gauss_legendre_integral(g, 0.0L, 1.0L, 2040, gauss));
    const std::function<double(double)> f = [](double x) { return std::sqrt(x); };
    double abserr = 0.0;
    bool ok = false;
    std::string message;
    const double value = integrate_filon<filon_kernel::cosine, 21>(f, 0.0, 1.0, omega, 1e-8, 1000, abserr, ok, message);
    EXPECT_TRUE(ok) << message;
    EXPECT_TRUE(ulvane::test::keeps_its_promises(value, abserr, ok, exact, 1e-8 / 2.0));
}
