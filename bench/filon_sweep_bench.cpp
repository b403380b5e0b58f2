// Finite and half-line Filon integrals over the frequencies, tolerances, amplitudes, kernels
// and rules a user meets, each case judged against its closed form. One benchmark a frequency
// runs every case at it once: the counters give the cases, those ok within the tolerance
// ("ok"), those ok outside it ("ok_but_wrong", which must stay 0), those whose error exceeds ten
// times the estimate ("estimate_low"), the integrand calls per case, mean and largest, and the
// time per case. With FILON_SWEEP_CASES naming a file, every case is appended to it as a line:
// sweep, omega, amplitude, kernel, rule, tolerance, ok, error, estimate, calls.
//
// finite: the integral of e^(-kx) K(wx) over [0.3, 4], k = 1, 2, K = cos, sin, the six rules,
// tolerances 1e-6 and 1e-10 (48 cases a frequency), w = 10^(arg / 2).
// finite_gaussian: the same for e^(-x^2) over [0, 3] (24 cases a frequency), against composite
// Gauss-Legendre sums in long double.
// half_line: the integral of f(x) K(wx) over [0, inf), f = e^-x, 1/(1 + x^2), x e^-x, the six
// rules, epsabs 1e-6 and 1e-10 (72 cases a frequency), w = 10^(arg / 2).
#include <benchmark/benchmark.h>

#include <boost/math/special_functions/expint.hpp>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/core/integration/gauss_legendre.h"
#include "ulvane/core/integration/filon_rule.h"
#include "ulvane/core/integration/integrate_filon_fourier.h"

namespace {

using namespace ulvane::core::integration;
using real = long double;
constexpr double tolerances[] = {1e-6, 1e-10};

struct tally_t {
    std::size_t cases = 0, ok = 0, wrong = 0, low = 0, calls = 0, most_calls = 0;
    double most_seconds = 0.0;

    void add(double value, double abserr, bool ok_flag, double exact, double tolerance, std::size_t n, double seconds,
             const std::string& label) {
        const double error = std::fabs(value - exact);
        if (const char* path = std::getenv("FILON_SWEEP_CASES")) {
            if (std::FILE* out = std::fopen(path, "a")) {
                std::fprintf(out, "%s %g %d %.3e %.3e %zu\n", label.c_str(), tolerance, ok_flag ? 1 : 0, error, abserr,
                             n);
                std::fclose(out);
            }
        }
        ++cases;
        calls += n;
        most_calls = std::max(most_calls, n);
        most_seconds = std::max(most_seconds, seconds);
        if (ok_flag && error <= tolerance) ++ok;
        if (ok_flag && !(error <= tolerance)) ++wrong;
        if (!(error <= 10.0 * abserr + 1e-15 * std::fabs(exact))) ++low;
    }
    void report(benchmark::State& state, double omega) const {
        using benchmark::Counter;
        state.counters["omega"] = omega;
        state.counters["cases"] = static_cast<double>(cases);
        state.counters["ok"] = static_cast<double>(ok);
        state.counters["ok_but_wrong"] = static_cast<double>(wrong);
        state.counters["estimate_low"] = static_cast<double>(low);
        state.counters["calls_mean"] = static_cast<double>(calls) / static_cast<double>(cases);
        state.counters["calls_most"] = static_cast<double>(most_calls);
        state.counters["most_ms"] = most_seconds * 1e3;
        state.counters["per_case"] = Counter(static_cast<double>(cases), Counter::kIsRate | Counter::kInvert);
    }
};

// Runs one case with a counting integrand and adds it to the tally.
template <class Run>
void run_case(tally_t& tally, const std::string& label, real (*f)(real), double exact, double tolerance, Run run) {
    std::size_t n = 0;
    const std::function<double(double)> counted = [&](double x) { return ++n, static_cast<double>(f(x)); };
    double abserr = 0.0;
    bool ok = false;
    std::string message;
    const auto start = std::chrono::steady_clock::now();
    const double value = run(counted, abserr, ok, message);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    tally.add(value, abserr, ok, exact, tolerance, n, seconds.count(), label);
}

template <class Visit>
void for_each_rule(Visit visit) {
    visit.template operator()<61>();
    visit.template operator()<51>();
    visit.template operator()<31>();
    visit.template operator()<21>();
    visit.template operator()<15>();
    visit.template operator()<7>();
}

// The integral of e^(-kx) cos(wx) (or sin) over [a, b], in long double.
real exp_kernel_integral(filon_kernel kernel, real k, real w, real a, real b) {
    const auto antiderivative = [&](real x) {
        const real s = std::sin(w * x), c = std::cos(w * x);
        const real v = kernel == filon_kernel::cosine ? w * s - k * c : -(k * s + w * c);
        return std::exp(-k * x) * v / (k * k + w * w);
    };
    return antiderivative(b) - antiderivative(a);
}

real exp_minus_x(real x) { return std::exp(-x); }
real exp_minus_2x(real x) { return std::exp(-2.0L * x); }
real gaussian(real x) { return std::exp(-x * x); }
real lorentzian(real x) { return 1.0L / (1.0L + x * x); }
real x_exp_minus_x(real x) { return x * std::exp(-x); }

// The integral of e^(-x^2) cos(wx) (or sin) over [a, b]: 30-point Gauss-Legendre on panels over
// which the kernel turns at most a third of a radian.
real gaussian_integral(filon_kernel kernel, real w, real a, real b) {
    static const ulvane::test::gauss_legendre_rule rule = ulvane::test::golub_welsch(30);
    const auto g = [&](real x) {
        return gaussian(x) * (kernel == filon_kernel::cosine ? std::cos(w * x) : std::sin(w * x));
    };
    const auto panels = static_cast<std::size_t>(40.0L + 3.0L * (b - a) * w);
    return ulvane::test::gauss_legendre_integral(g, a, b, panels, rule);
}

// An amplitude over [a, b], by name, with its integral against either kernel.
struct finite_row {
    const char* name;
    real (*f)(real);
    double a, b;
    real (*exact)(filon_kernel, real w, real a, real b);
};
constexpr finite_row finite_rows[] = {
    {"exp(-x)", exp_minus_x, 0.3, 4.0,
     [](filon_kernel k, real w, real a, real b) { return exp_kernel_integral(k, 1.0L, w, a, b); }},
    {"exp(-2x)", exp_minus_2x, 0.3, 4.0,
     [](filon_kernel k, real w, real a, real b) { return exp_kernel_integral(k, 2.0L, w, a, b); }}};
constexpr finite_row gaussian_rows[] = {{"exp(-x^2)", gaussian, 0.0, 3.0, gaussian_integral}};

std::string case_label(const char* sweep, double omega, const char* amplitude, filon_kernel kernel, std::size_t n) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %g %s %s %zu", sweep, omega, amplitude,
                  kernel == filon_kernel::cosine ? "cos" : "sin", n);
    return text;
}

double omega_of(const benchmark::State& state) { return std::pow(10.0, static_cast<double>(state.range(0)) / 2.0); }

template <std::size_t Rows>
void finite_sweep(benchmark::State& state, const finite_row (&rows)[Rows]) {
    const double omega = omega_of(state);
    const auto column = [](filon_kernel kernel) { return kernel == filon_kernel::cosine ? 0 : 1; };
    double exact[Rows][2];
    for (std::size_t r = 0; r < Rows; ++r) {
        for (const filon_kernel kernel : {filon_kernel::cosine, filon_kernel::sine})
            exact[r][column(kernel)] = static_cast<double>(rows[r].exact(kernel, omega, rows[r].a, rows[r].b));
    }
    tally_t tally;
    for (auto _ : state) {
        tally = {};
        for (std::size_t r = 0; r < Rows; ++r) {
            const finite_row& row = rows[r];
            const double a = row.a, b = row.b;
            for (const filon_kernel kernel : {filon_kernel::cosine, filon_kernel::sine}) {
                const double value = exact[r][column(kernel)];
                for (const double tolerance : tolerances) {
                    for_each_rule([&]<std::size_t N>() {
                        const std::string label = case_label("finite", omega, row.name, kernel, N);
                        run_case(tally, label, row.f, value, tolerance,
                                 [&](const auto& g, double& e, bool& ok, std::string& m) {
                                     return kernel == filon_kernel::cosine
                                                ? integrate_filon<filon_kernel::cosine, N>(g, a, b, omega, tolerance,
                                                                                           1000, e, ok, m)
                                                : integrate_filon<filon_kernel::sine, N>(g, a, b, omega, tolerance,
                                                                                         1000, e, ok, m);
                                 });
                    });
                }
            }
        }
    }
    tally.report(state, omega);
}

void finite(benchmark::State& state) { finite_sweep(state, finite_rows); }
void finite_gaussian(benchmark::State& state) { finite_sweep(state, gaussian_rows); }

// The integral of sin(wx) / (1 + x^2) over [0, inf): (e^-w Ei(w) - e^w Ei(-w)) / 2, past w = 40
// by its asymptotic series, the sum of k! / w^(k + 1) over even k, whose smallest term is below
// e^-w.
double lorentzian_sine(double w) {
    if (w < 40.0) return (std::exp(-w) * boost::math::expint(w) - std::exp(w) * boost::math::expint(-w)) / 2.0;
    real sum = 0.0L, term = 1.0L / w;
    for (int k = 0; k < 60; k += 2) {
        sum += term;
        term *= static_cast<real>(k + 1) * static_cast<real>(k + 2) / (static_cast<real>(w) * w);
    }
    return static_cast<double>(sum);
}

// The transform of f (cosine, sine) at w.
struct half_line_row {
    const char* name;
    real (*f)(real);
    double (*cosine)(double);
    double (*sine)(double);
};
constexpr half_line_row half_line_rows[] = {
    {"exp(-x)", exp_minus_x, [](double w) { return 1.0 / (1.0 + w * w); }, [](double w) { return w / (1.0 + w * w); }},
    {"1/(1+x^2)", lorentzian, [](double w) { return 3.141592653589793 / 2.0 * std::exp(-w); }, lorentzian_sine},
    {"x*exp(-x)", x_exp_minus_x, [](double w) { return (1.0 - w * w) / ((1.0 + w * w) * (1.0 + w * w)); },
     [](double w) { return 2.0 * w / ((1.0 + w * w) * (1.0 + w * w)); }},
};

void half_line(benchmark::State& state) {
    const double omega = omega_of(state);
    tally_t tally;
    for (auto _ : state) {
        tally = {};
        for (const half_line_row& row : half_line_rows) {
            for (const filon_kernel kernel : {filon_kernel::cosine, filon_kernel::sine}) {
                const double exact = kernel == filon_kernel::cosine ? row.cosine(omega) : row.sine(omega);
                for (const double epsabs : tolerances) {
                    for_each_rule([&]<std::size_t N>() {
                        const std::string label = case_label("half_line", omega, row.name, kernel, N);
                        run_case(tally, label, row.f, exact, epsabs,
                                 [&](const auto& g, double& e, bool& ok, std::string& m) {
                                     integration_workspace_t<1000> workspace;
                                     return kernel == filon_kernel::cosine
                                                ? integrate_filon_fourier<filon_kernel::cosine, N>(g, omega, epsabs,
                                                                                                   workspace, e, ok, m)
                                                : integrate_filon_fourier<filon_kernel::sine, N>(g, omega, epsabs,
                                                                                                 workspace, e, ok, m);
                                 });
                    });
                }
            }
        }
    }
    tally.report(state, omega);
}

BENCHMARK(finite)->DenseRange(-6, 24)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(finite_gaussian)->DenseRange(-6, 8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(half_line)->DenseRange(-6, 12)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
