// The adaptive Gauss-Kronrod driver on a smooth and on a sharply peaked integrand: the
// integrand evaluations per integral, and the time per evaluation, driver and rule included.
//
// Then the integral node at work: the integral of exp(-x t^2) over t in [0, 1] (epsrel 1e-10,
// the 21-point rule) as a functor of x over 10^4 points on one thread, beside a plain loop that
// applies the fixed 21-point rule to the same integrand once per point, and the driver on a C++
// lambda at the same points. "per_call" is the wall time per integrand call; the node's calls
// are counted once, before the timing, by a counting leaf in place of t.
//
// Then the finite Filon integral of e^-x cos(wx) over [0.3, 4] (21 samples, tolerance 1e-10) at
// w = 10^arg, the time per integral and its integrand calls, beside one application of the same
// rule over the interval.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/integration/agk_h.h"
#include "ulvane/core/integration/filon_rule.h"
#include "ulvane/core/integration/integrate_agk.h"

namespace {

using namespace ulvane::core::integration;
namespace fn = ulvane::core::functor;
using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using real_t = ulvane::core::functor_t<double>;

template <class Rule>
void integrate(benchmark::State& state, double (*f)(double), double a, double b) {
    integration_workspace_t<1000> workspace;
    std::size_t evaluations = 0;
    const std::function<double(double)> counted = [&](double x) { return ++evaluations, f(x); };
    double abserr = 0.0;
    bool ok = false;
    std::string message;
    for (auto _ : state) {
        benchmark::DoNotOptimize(integrate_agk<Rule>(counted, a, b, 0.0, 1e-12, 1000, workspace, abserr, ok, message));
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

// The integral of exp(-x t^2) over t in [0, 1] at 10^4 values of x.
constexpr std::size_t points = 10'000;
constexpr double epsrel = 1e-10;
using rule21 = gk_storage<21>;

array_t<double> x_values() {
    array_t<double> x(points);
    for (std::size_t i = 0; i < points; ++i) x[i] = 0.1 + 9.9 * static_cast<double>(i) / (points - 1);
    return x;
}

void set_call_counters(benchmark::State& state, double calls) {
    using benchmark::Counter;
    state.counters["calls_per_point"] = calls / points;
    state.counters["per_call"] = Counter(calls, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// The value of t, counting its samples, point by point and block by block; the count is shared
// by every copy.
class counted_leaf_h final : public fn::abc_functor_h<real_t> {
public:
    counted_leaf_h(variable_t t, std::shared_ptr<std::size_t> count)
        : fn::abc_functor_h<real_t>(std::vector<variable_t>{std::move(t)}), m_count(std::move(count)) {}

    counted_leaf_h* clone() const override { return new counted_leaf_h(*this); }
    double evaluate() override {
        ++*m_count;
        return this->variable_list().front().value();
    }
    void evaluate_block(const fn::evaluation_block& block, double* out) override {
        *m_count += block.size;
        const variable_t& t = this->variable_list().front();
        const double* column = block.column_of(t);
        for (std::size_t k = 0; k < block.size; ++k) out[k] = column ? column[k] : t.value();
    }

private:
    std::shared_ptr<std::size_t> m_count;
};

template <class Node, class... A>
real_t node(A... operands) {
    return real_t(std::make_unique<Node>(std::move(operands)...));
}

// exp(-1 · x · t · t) over t in [0, 1] as a node of x; t is read through `leaf`.
real_t integral_node(const variable_t& x, const variable_t& t, const real_t& leaf) {
    using times = fn::multiply_functor_h<real_t, real_t, real_t>;
    const real_t exponent = node<times>(
        node<times>(node<times>(node<fn::value_functor_h<real_t>>(-1.0), node<fn::identity_functor_h<real_t>>(x)),
                    leaf),
        leaf);
    const double inf = std::numeric_limits<double>::infinity();
    real_t f = node<agk_f_v_limp_h<21>>(node<fn::exp_functor_h<real_t, real_t>>(exponent), t,
                                        parameter_t::make_from_value(0.0), parameter_t::make_from_value(1.0),
                                        setting_t::make_bound_double("epsabs", 0.0, 0.0, inf, "", false),
                                        setting_t::make_bound_double("epsrel", epsrel, 0.0, inf, "", false),
                                        setting_t::make_bound_int("maxiter", 200, 0, 1000, "", false));
    f.getp()->set_num_threads(1);
    return f;
}

void node_over_points(benchmark::State& state) {
    const variable_t x("x"), t("t");
    const array_t<double> xs = x_values();
    array_t<double> out(points);
    const auto count = std::make_shared<std::size_t>(0);
    real_t counted = integral_node(x, t, node<counted_leaf_h>(t, count));
    counted.getp()->evaluate_array(xs, out, false);
    real_t f = integral_node(x, t, node<fn::identity_functor_h<real_t>>(t));
    for (auto _ : state) {
        f.getp()->evaluate_array(xs, out, false);
        benchmark::DoNotOptimize(out.data());
    }
    // The leaf is read twice per sample.
    set_call_counters(state, static_cast<double>(*count) / 2.0);
}

void driver_on_lambda(benchmark::State& state) {
    const array_t<double> xs = x_values();
    std::vector<double> out(points);
    integration_workspace_t<1000> workspace;
    double x = 0.0, abserr = 0.0;
    bool ok = false;
    std::string message;
    std::size_t calls = 0;
    const std::function<double(double)> f = [&](double t) { return ++calls, std::exp(-1.0 * x * t * t); };
    for (auto _ : state) {
        calls = 0;
        for (std::size_t i = 0; i < points; ++i) {
            x = xs[i];
            out[i] = integrate_agk<rule21>(f, 0.0, 1.0, 0.0, epsrel, 200, workspace, abserr, ok, message);
        }
        benchmark::DoNotOptimize(out.data());
    }
    set_call_counters(state, static_cast<double>(calls));
}

// The 21-point Kronrod sum of exp(-x t^2) over [0, 1], once per point.
void plain_fixed_rule_loop(benchmark::State& state) {
    const array_t<double> xs = x_values();
    std::vector<double> out(points);
    for (auto _ : state) {
        for (std::size_t i = 0; i < points; ++i) {
            const double x = xs[i];
            const auto f = [x](double t) { return std::exp(-1.0 * x * t * t); };
            double sum = rule21::wgk[10] * f(0.5);
            for (std::size_t p = 0; p < 10; ++p) {
                const double d = 0.5 * rule21::xgk[p];
                sum += rule21::wgk[p] * (f(0.5 - d) + f(0.5 + d));
            }
            out[i] = 0.5 * sum;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_call_counters(state, static_cast<double>(points * rule21::points));
}

BENCHMARK(node_over_points)->Unit(benchmark::kMicrosecond);
BENCHMARK(driver_on_lambda)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_fixed_rule_loop)->Unit(benchmark::kMicrosecond);

// e^-x cos(10^arg x) over [0.3, 4], counting its samples.
template <class Run>
void filon_at_frequency(benchmark::State& state, Run run) {
    const double omega = std::pow(10.0, static_cast<double>(state.range(0)));
    std::size_t calls = 0;
    const std::function<double(double)> f = [&](double x) { return ++calls, std::exp(-x); };
    bool ok = true;
    for (auto _ : state) benchmark::DoNotOptimize(run(f, omega, ok));
    if (!ok) state.SkipWithError("not converged");
    state.counters["calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}

void filon_finite(benchmark::State& state) {
    filon_at_frequency(state, [](const std::function<double(double)>& f, double omega, bool& ok) {
        double abserr = 0.0;
        std::string message;
        return integrate_filon<filon_kernel::cosine, 21>(f, 0.3, 4.0, omega, 1e-10, 1000, abserr, ok, message);
    });
}

void filon_single_rule(benchmark::State& state) {
    filon_at_frequency(state, [](const std::function<double(double)>& f, double omega, bool&) {
        return evaluate_filon_rule<filon_kernel::cosine, 21>(f, 0.3, 4.0, omega);
    });
}

BENCHMARK(filon_finite)->DenseRange(0, 12, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(filon_single_rule)->DenseRange(0, 12, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
