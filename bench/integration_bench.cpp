// The adaptive Gauss-Kronrod driver on a smooth and on a sharply peaked integrand: the
// integrand evaluations per integral, and the time per evaluation, driver and rule included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>

#include "ulvane/core/integration/integrate_agk.h"

namespace {

using namespace ulvane::core::integration;

template <class Rule>
void integrate(benchmark::State& state, double (*f)(double), double a, double b) {
    integration_workspace_t<1000> workspace;
    std::size_t evaluations = 0;
    const std::function<double(double)> counted = [&](double x) { return ++evaluations, f(x); };
    double abserr = 0.0;
    bool ok = false;
    std::string message;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            integrate_agk<Rule>(counted, a, b, 0.0, 1e-12, 1000, workspace, abserr, ok, message));
    }
    if (!ok) state.SkipWithError(message.c_str());
    const double per_integral = static_cast<double>(evaluations) / static_cast<double>(state.iterations());
    state.counters["evaluations"] = per_integral;
    state.counters["intervals"] = static_cast<double>(workspace.m_size);
    state.counters["time_per_evaluation"] =
        benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double smooth(double x) { return std::exp(-x * x) * std::cos(3.0 * x); }
double peaked(double x) { return 1.0 / ((x - 0.3) * (x - 0.3) + 1e-6); }

void smooth_gk21(benchmark::State& state) { integrate<gk_storage<21>>(state, smooth, 0.0, 5.0); }
void peaked_gk21(benchmark::State& state) { integrate<gk_storage<21>>(state, peaked, 0.0, 1.0); }
void smooth_gk61(benchmark::State& state) { integrate<gk_storage<61>>(state, smooth, 0.0, 5.0); }
void peaked_gk61(benchmark::State& state) { integrate<gk_storage<61>>(state, peaked, 0.0, 1.0); }

BENCHMARK(smooth_gk21);
BENCHMARK(peaked_gk21);
BENCHMARK(smooth_gk61);
BENCHMARK(peaked_gk61);

}  // namespace
