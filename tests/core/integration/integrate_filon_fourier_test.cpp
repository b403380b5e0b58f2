#include "ulvane/core/integration/integrate_filon_fourier.h"

#include <gtest/gtest.h>

#include <boost/math/special_functions/expint.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>

#include "core/integration/driver_outcome.h"
#include "core/integration/gauss_legendre.h"
#include "support/promises.h"

namespace {

using namespace ulvane::core::integration;

using outcome = ulvane::test::driver_outcome;

using engine_t = double (&)(const std::function<double(double)>&, double, double, integration_workspace_t<1000>&,
                            double&, bool&, std::string&);

outcome run(engine_t engine, const std::function<double(double)>& f, double omega, double epsabs) {
    static integration_workspace_t<1000> workspace;
    outcome out;
    out.message = "stale";
    const std::function<double(double)> counted = [&](double x) { return ++out.calls, f(x); };
    out.result = engine(counted, omega, epsabs, workspace, out.abserr, out.ok, out.message);
    out.intervals = workspace.m_size;
    return out;
}

struct engine_row {
    const char* name;
    engine_t engine;
    bool sine;
};
#define ULVANE_ENGINE_ROW(N, kernel, name) \
    engine_row{#name "_s" #N, integrate_filon_fourier_##name##_s##N, kernel == filon_kernel::sine},
const engine_row engines[] = {ULVANE_FILON_MEMBERS(ULVANE_ENGINE_ROW)};
#undef ULVANE_ENGINE_ROW

double decay(double x) { return std::exp(-x); }

TEST(integrate_filon_fourier, exponential_decay_gives_the_laplace_transform) {
    // The integrals of exp(-x) cos(wx) and exp(-x) sin(wx) over [0, inf): 1/(1+w^2) and w/(1+w^2).
    for (const engine_row& e : engines) {
        for (const double omega : {1.0, 2.5}) {
            const outcome out = run(e.engine, decay, omega, 1e-10);
            const double exact = (e.sine ? omega : 1.0) / (1.0 + omega * omega);
            EXPECT_TRUE(out.ok) << e.name << " " << omega << ": " << out.message;
            EXPECT_EQ(out.message, "") << e.name;
            EXPECT_NEAR(out.result, exact, 1e-10) << e.name << " " << omega;
        }
    }
    EXPECT_EQ(1.0 / (1.0 + 2.5 * 2.5), 0.13793103448275862);
    EXPECT_EQ(2.5 / (1.0 + 2.5 * 2.5), 0.3448275862068966);
}

TEST(integrate_filon_fourier, negative_frequency_mirrors_the_kernel) {
    for (const engine_row& e : engines) {
        const outcome positive = run(e.engine, decay, 2.5, 1e-10);
        const outcome negative = run(e.engine, decay, -2.5, 1e-10);
        EXPECT_EQ(negative.result, e.sine ? -positive.result : positive.result) << e.name;
        EXPECT_EQ(negative.abserr, positive.abserr) << e.name;
        EXPECT_EQ(negative.intervals, positive.intervals) << e.name;
    }
}

TEST(integrate_filon_fourier, zero_frequency) {
    for (const engine_row& e : engines) {
        const outcome out = run(e.engine, decay, 0.0, 1e-10);
        EXPECT_TRUE(out.ok) << e.name;
        EXPECT_EQ(out.message, "") << e.name;
        if (e.sine) {
            EXPECT_EQ(out.result, 0.0) << e.name;
            EXPECT_EQ(out.abserr, 0.0) << e.name;
            EXPECT_EQ(out.calls, 0) << e.name;
        } else {
            integration_workspace_t<1000> workspace;
            double abserr = 0.0;
            bool ok = false;
            std::string message;
            const std::function<double(double)> f = decay;
            const double half_line = integrate_agk_semi_infinite(half_line_integrand_t{&f, 0.0}, 0.0, 1.0, 1e-10, 0.0,
                                                                 workspace, abserr, ok, message);
            EXPECT_EQ(out.result, half_line) << e.name;
            EXPECT_EQ(out.abserr, abserr) << e.name;
        }
    }
}

TEST(integrate_filon_fourier, zero_integrand_converges_after_three_cycles) {
    for (const engine_row& e : engines) {
        const outcome out = run(
            e.engine, [](double) { return 0.0; }, 1.0, 1e-10);
        EXPECT_EQ(out.result, 0.0) << e.name;
        EXPECT_EQ(out.abserr, 0.0) << e.name;
        EXPECT_TRUE(out.ok) << e.name;
        EXPECT_EQ(out.intervals, 3u) << e.name;
    }
}

TEST(integrate_filon_fourier, non_positive_tolerance_integrates_nothing) {
    for (const double epsabs : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const outcome out = run(integrate_filon_fourier_cos_s21, decay, 1.0, epsabs);
        EXPECT_FALSE(out.ok) << epsabs;
        EXPECT_EQ(out.message, "tolerance cannot be achieved with given epsabs and epsrel") << epsabs;
        EXPECT_EQ(out.result, 0.0);
        EXPECT_EQ(out.calls, 0);
    }
}

// All 1000 cycles without convergence (a beat with the kernel): whatever value is picked, the call
// has failed.
TEST(integrate_filon_fourier, exhausted_cycles_are_never_a_success) {
    const auto beat = [](double x) { return std::sin(1.001 * x); };
    const outcome out = run(integrate_filon_fourier_sin_s7, beat, 1.0, 1e-10);
    EXPECT_EQ(out.intervals, 1000u);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "number of iterations was insufficient");
}

// A growing integrand, whose partial sums a failed cycle's error swamps, and samples that are not
// numbers, which end the call in the cycle that meets them: failures, never a success.
TEST(integrate_filon_fourier, divergent_and_non_finite_integrands_fail) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto growth = [](double x) { return std::exp(x); };
    struct row {
        const char* name;
        std::function<double(double)> f;
        std::size_t cycles;  // 0: not checked
    };
    const row rows[] = {
        {"e^x", growth, 0},
        {"x e^x", [](double x) { return x * std::exp(x); }, 0},
        {"NaN samples", [nan](double) { return nan; }, 1},
        {"1/sqrt(x), infinite at 0", [](double x) { return 1.0 / std::sqrt(x); }, 1},
        {"NaN inside the second cycle", [nan](double x) { return x < 4.5 * 3.141592653589793 ? std::exp(-x) : nan; },
         2},
    };
    for (const engine_row& e : engines) {
        for (const row& r : rows) {
            const outcome out = run(e.engine, r.f, 1.0, 1e-10);
            EXPECT_FALSE(out.ok) << e.name << " " << r.name << ": " << out.result;
            EXPECT_EQ(out.message, "bad integrand behavior found in the integration interval") << e.name << r.name;
            if (r.cycles != 0) {
                EXPECT_EQ(out.intervals, r.cycles) << e.name << " " << r.name;
            }
            if (r.cycles != 0) {
                EXPECT_FALSE(std::isfinite(out.result)) << e.name << " " << r.name;
            }
        }
    }
    // e^x cos x at omega 1 with 61 samples: the partial sum, about -9e142, is still the value, with
    // an error estimate larger than itself.
    const outcome out = run(integrate_filon_fourier_cos_s61, growth, 1.0, 1e-10);
    EXPECT_TRUE(std::isfinite(out.result));
    EXPECT_LT(out.result, -1e140);
    EXPECT_GT(out.abserr, std::fabs(out.result));
}

// Slowly decaying integrands still converge: (1/(1+x^2)) cos x gives pi/(2e), x/(1+x^2) sin x
// gives pi/(2e) as well.
TEST(integrate_filon_fourier, slowly_decaying_integrands_still_succeed) {
    const double exact = 3.141592653589793 / (2.0 * std::exp(1.0));
    for (const engine_row& e : engines) {
        const auto f = e.sine ? std::function<double(double)>([](double x) { return x / (1.0 + x * x); })
                              : std::function<double(double)>([](double x) { return 1.0 / (1.0 + x * x); });
        const outcome out = run(e.engine, f, 1.0, 1e-9);
        EXPECT_TRUE(out.ok) << e.name << ": " << out.message;
        EXPECT_NEAR(out.result, exact, 1e-7) << e.name;
    }
}

// Smooth decaying integrands and a square root at the origin, from omega 1e-3, where a cycle is
// pi / omega long and the integrand lives in a sliver of the first, to 1e4: a success lies
// within the tolerance and the error estimate bounds the error. The transforms: of x^n e^-sx
// with s - iw, n! / (s - iw)^(n + 1) (real part the cosine, imaginary part the sine), of
// sqrt(x) e^-x, Gamma(3/2) / (1 - iw)^(3/2), and of e^(-x^2), sqrt(pi)/2 e^(-w^2/4) (cosine)
// and Dawson's F(w/2), the integral of e^(t^2 - w^2/4) over [0, w/2] (sine), summed by
// Gauss-Legendre in long double.
TEST(integrate_filon_fourier, results_keep_the_promises_of_their_status) {
    const auto gauss = ulvane::test::golub_welsch(20);
    using transform_t = std::complex<double> (*)(double, const ulvane::test::gauss_legendre_rule&);
    struct row {
        const char* name;
        double (*f)(double);
        transform_t transform;
    };
    const row rows[] = {
        {"e^-x", [](double x) { return std::exp(-x); },
         [](double w, const auto&) { return 1.0 / std::complex<double>(1.0, -w); }},
        {"x e^-x", [](double x) { return x * std::exp(-x); },
         [](double w, const auto&) { return 1.0 / std::pow(std::complex<double>(1.0, -w), 2); }},
        {"x e^-10x", [](double x) { return x * std::exp(-10.0 * x); },
         [](double w, const auto&) { return 1.0 / std::pow(std::complex<double>(10.0, -w), 2); }},
        {"sqrt(x) e^-x", [](double x) { return std::sqrt(x) * std::exp(-x); },
         [](double w, const auto&) {
             return std::sqrt(3.141592653589793) / 2.0 * std::pow(std::complex<double>(1.0, -w), -1.5);
         }},
        {"e^(-x^2)", [](double x) { return std::exp(-x * x); },
         [](double w, const auto& g) {
             // With s = w/2 - t, the integrand e^(-s (w - s)) is below e^-50 past s = 50 / (w/2).
             const long double y = w / 2.0;
             const long double dawson = ulvane::test::gauss_legendre_integral(
                 [y](long double s) { return std::exp(-s * (2.0L * y - s)); }, 0.0L, std::min(y, 50.0L / y), 50, g);
             return std::complex<double>(std::sqrt(3.141592653589793) / 2.0 * std::exp(-w * w / 4.0),
                                         static_cast<double>(dawson));
         }},
    };
    constexpr double epsabs = 1e-8;
    for (const row& r : rows) {
        for (const double omega : {1e-3, 0.3, 1.0, 20.0, 1000.0, 1e4}) {
            const std::complex<double> exact = r.transform(omega, gauss);
            for (const engine_row& e : engines) {
                const outcome out = run(e.engine, r.f, omega, epsabs);
                EXPECT_TRUE(ulvane::test::keeps_its_promises(out.result, out.abserr, out.ok,
                                                             e.sine ? exact.imag() : exact.real(), epsabs))
                    << e.name << " " << r.name << " omega " << omega << ": " << out.message;
            }
        }
    }
}

// Easy transforms from omega 1e-3, where the first cycle is pi / omega long, to 1e6: every
// engine succeeds within epsabs, at 1e-6 and 1e-10 alike. The references: of e^-x, 1 / (1 + w^2)
// (cosine) and w / (1 + w^2) (sine); of x e^-x, (1 - w^2) / (1 + w^2)^2 and 2w / (1 + w^2)^2;
// of 1 / (1 + x^2), (pi / 2) e^-w and (e^-w Ei(w) - e^w Ei(-w)) / 2, past w = 40 the sum of
// k! / w^(k + 1) over even k. A cycle far above omega 1 holds many periods of the kernel, and
// the samples of a smooth integrand then settle it on the rule over it and its halves.
TEST(integrate_filon_fourier, easy_transforms_succeed_at_every_frequency) {
    const auto lorentzian_sine = [](double w) {
        if (w < 40.0) return (std::exp(-w) * boost::math::expint(w) - std::exp(w) * boost::math::expint(-w)) / 2.0;
        double sum = 0.0, term = 1.0 / w;
        for (int k = 0; k < 40; k += 2, term *= (k - 1.0) * k / (w * w)) sum += term;
        return sum;
    };
    struct row {
        const char* name;
        double (*f)(double);
        double cosine, sine;
    };
    for (const double w : {1e-3, 0.1, 10.0, 1e3, 1e6}) {
        const double square = (1.0 + w * w) * (1.0 + w * w);
        const row rows[] = {
            {"e^-x", [](double x) { return std::exp(-x); }, 1.0 / (1.0 + w * w), w / (1.0 + w * w)},
            {"x e^-x", [](double x) { return x * std::exp(-x); }, (1.0 - w * w) / square, 2.0 * w / square},
            {"1/(1+x^2)", [](double x) { return 1.0 / (1.0 + x * x); }, 3.141592653589793 / 2.0 * std::exp(-w),
             lorentzian_sine(w)},
        };
        for (const row& r : rows) {
            for (const engine_row& e : engines) {
                for (const double epsabs : {1e-6, 1e-10}) {
                    const outcome out = run(e.engine, r.f, w, epsabs);
                    const double exact = e.sine ? r.sine : r.cosine;
                    EXPECT_TRUE(out.ok) << e.name << " " << r.name << " omega " << w << " epsabs " << epsabs << ": "
                                        << out.message;
                    EXPECT_TRUE(ulvane::test::keeps_its_promises(out.result, out.abserr, out.ok, exact, epsabs / 2.0))
                        << e.name << " " << r.name << " omega " << w << " epsabs " << epsabs;
                    if (w >= 1e6) {
                        EXPECT_LE(out.calls, 1500) << e.name << " " << r.name << " epsabs " << epsabs;
                    }
                }
            }
        }
    }
}

}  // namespace
