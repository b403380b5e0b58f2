// Parratt's reflectivity through the functor engine beside a plain scalar Parratt loop over
// std::complex, the reference it is judged against, on the same samples and Q: 50 × [Ni 70 Å /
// Ti 30 Å] on Si (100 layers, σ = 3 Å) over 10^4 Q at one thread and at all cores, and a fit's
// curve, 10 × [Ni 70 Å / Ti 30 Å] on Si (20 layers) over 500 Q. The counters give the wall time
// per curve, per point, and per point and layer; the plain loop's agreement with the calculator
// is checked before timing. The dynamic, kinematic and roughness-corrected matrix calculators run
// the 100-layer sample at one thread. A sample whose nickel SLD is a variable T of the points,
// another at every point, runs through array evaluation beside the same points evaluated one at a
// time, the reference its cost is judged against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/bench_entities.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/scattering/layer/layer_h.h"
#include "ulvane/scattering/layer/layerstack_h.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/material/gradient_material_h.h"
#include "ulvane/scattering/multilayer/multilayer_h.h"
#include "ulvane/scattering/reflectivity/specrefl_dynamic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_kinematic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_matrix_lr_h.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"
#include "ulvane/scattering/roughness/roughness_h.h"

namespace {

namespace sc = ulvane::scattering;
using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using real_t = ulvane::core::functor_t<double>;
using cplx = std::complex<double>;

constexpr double ni_sld = 9.41e-6, ti_sld = -1.95e-6, si_sld = 2.07e-6, rough_sigma = 3.0;

using bench::free_parameter;
using bench::layer;
using bench::setting;

// A layer whose SLD is the value of the variable `sld`: a graded material of one slice over it.
sc::layer_t variable_layer(const variable_t& sld, double thickness, double roughness) {
    const real_t value(std::make_unique<ulvane::core::functor::identity_functor_h<real_t>>(sld));
    const real_t zero(std::make_unique<ulvane::core::functor::value_functor_h<real_t>>(0.0));
    const sc::material_t material(std::make_unique<sc::material::gradient_amorphous_material_h<sc::material_t>>(
        variable_t("z"), setting("Number of slices", 1), value, zero, real_t(), false));
    return layer(material, thickness, roughness);
}

// The sample as the calculators see it and as the plain loop reads it: potential 4π·SLD,
// thickness and σ per medium, top medium first. With `nickel`, the nickel layers' SLD is that
// variable's value (the plain loop's potentials then hold ni_sld).
struct sample_t {
    int bilayers;
    sc::multilayer_t multilayer;
    std::vector<cplx> potential;
    std::vector<double> thickness, sigma;

    explicit sample_t(int count, const variable_t* nickel = nullptr) : bilayers(count) {
        const sc::layer_t ni = nickel ? variable_layer(*nickel, 70.0, rough_sigma) : layer(ni_sld, 70.0, rough_sigma);
        const sc::layerstack_t stack(std::make_unique<sc::layer::layerstack_h<sc::layerstack_t>>(
            setting("Repetitions", count), std::vector<sc::layer_t>{ni, layer(ti_sld, 30.0, rough_sigma)}));
        multilayer = sc::multilayer_t(std::make_unique<sc::multilayer::multilayer_h<sc::multilayer_t>>(
            layer(0.0, 0.0, 0.0), std::vector<sc::layerstack_t>{stack}, layer(si_sld, 0.0, rough_sigma)));
        add(0.0, 0.0, 0.0);
        for (int i = 0; i < count; ++i) {
            add(ni_sld, 70.0, rough_sigma);
            add(ti_sld, 30.0, rough_sigma);
        }
        add(si_sld, 0.0, rough_sigma);
    }
    void add(double sld, double d, double s) {
        potential.push_back(12.566370614359172 * sld);
        thickness.push_back(d);
        sigma.push_back(s);
    }
    double layers() const { return 2.0 * bilayers; }
};

// Parratt's recursion as a user would write it over std::complex: the reference of the timings.
double plain_parratt(const sample_t& s, double q) {
    const double k = std::max(std::abs(q), 2.220446049250313e-15) / 2.0;
    const std::size_t n = s.potential.size();
    const auto kz = [&](std::size_t j) { return std::sqrt(k * k - s.potential[j] + s.potential[0]); };
    cplx below = kz(n - 1), x{};
    for (std::size_t j = n - 1; j-- > 0;) {
        const cplx above = j > 0 ? kz(j) : cplx(k);
        const double s2 = s.sigma[j + 1] * s.sigma[j + 1];
        const cplx r = (above - below) / (above + below) * std::exp(-2.0 * above * below * s2);
        const cplx phase = std::exp(cplx(0.0, 2.0) * below * s.thickness[j + 1]);
        x = (r + x * phase) / (1.0 + r * x * phase);
        below = above;
    }
    return std::norm(x);
}

array_t<double> q_values(std::size_t points) {
    array_t<double> q(points);
    for (std::size_t i = 0; i < points; ++i)
        q[i] = 0.005 + 0.295 * static_cast<double>(i) / static_cast<double>(points - 1);
    return q;
}

template <template <class> class Calculator>
real_t calculator(const sample_t& sample, int threads) {
    real_t q(std::make_unique<ulvane::core::functor::identity_functor_h<real_t>>(variable_t("Q")));
    real_t f(std::make_unique<Calculator<real_t>>(q, sample.multilayer, sc::source_t()));
    f.getp()->set_num_threads(threads);
    return f;
}

void set_counters(benchmark::State& state, const sample_t& sample, std::size_t points) {
    using benchmark::Counter;
    const auto n = static_cast<double>(points);
    state.counters["per_curve"] = Counter(1.0, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["per_point"] = Counter(n, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["per_point_layer"] =
        Counter(n * sample.layers(), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// Arguments: bilayers, points.
void plain_loop(benchmark::State& state) {
    const sample_t sample(static_cast<int>(state.range(0)));
    const array_t<double> q = q_values(static_cast<std::size_t>(state.range(1)));
    std::vector<double> out(q.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < q.size(); ++i) out[i] = plain_parratt(sample, q[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_counters(state, sample, q.size());
}

// Arguments: bilayers, points, "Number of Threads" (0: all cores).
template <template <class> class Calculator>
void calculator_curve(benchmark::State& state) {
    const sample_t sample(static_cast<int>(state.range(0)));
    const array_t<double> q = q_values(static_cast<std::size_t>(state.range(1)));
    real_t f = calculator<Calculator>(sample, static_cast<int>(state.range(2)));
    array_t<double> out(q.size());
    f.getp()->evaluate_array(q, out, false);
    if constexpr (std::is_same_v<Calculator<real_t>, sc::reflectivity::specrefl_parratt_h<real_t>>) {
        for (std::size_t i = 0; i < q.size(); ++i) {
            const double expected = plain_parratt(sample, q[i]);
            if (!(std::fabs(out[i] - expected) <= 1e-9 * expected)) {
                state.SkipWithError(("the plain loop disagrees at Q = " + std::to_string(q[i])).c_str());
                return;
            }
        }
    }
    for (auto _ : state) {
        f.getp()->evaluate_array(q, out, false);
        benchmark::DoNotOptimize(out.data());
    }
    set_counters(state, sample, q.size());
}

// Points (Q, T) of the Q grid, T the nickel SLD changed by a part in 10^3 from point to point, in
// a cycle of 7.
array_t<double> q_and_nickel(std::size_t points) {
    const array_t<double> q = q_values(points);
    array_t<double> coordinates(2 * points);
    for (std::size_t i = 0; i < points; ++i) {
        coordinates[2 * i] = q[i];
        coordinates[2 * i + 1] = ni_sld * (1.0 + 1e-3 * static_cast<double>(i % 7));
    }
    return coordinates;
}

// Arguments: bilayers, points; one thread. Array evaluation over a nickel SLD that changes at
// every point (`one_at_a_time` false) or the points set and evaluated one by one.
void parratt_varying_sld(benchmark::State& state, bool one_at_a_time) {
    const variable_t nickel("T");
    const sample_t sample(static_cast<int>(state.range(0)), &nickel);
    const std::size_t points = static_cast<std::size_t>(state.range(1));
    const array_t<double> coordinates = q_and_nickel(points);
    real_t f = calculator<sc::reflectivity::specrefl_parratt_h>(sample, 1);
    const std::vector<variable_t> variables = f.get_variables();
    if (variables.size() != 2 || variables[1].name() != "T") {
        state.SkipWithError("the calculator should list Q and T");
        return;
    }
    array_t<double> out(points);
    for (auto _ : state) {
        if (one_at_a_time) {
            for (std::size_t i = 0; i < points; ++i) {
                variables[0].set_value(coordinates[2 * i]);
                variables[1].set_value(coordinates[2 * i + 1]);
                out[i] = f.getp()->evaluate();
            }
        } else {
            f.getp()->evaluate_array(coordinates, out, false);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_counters(state, sample, points);
}

void parratt(benchmark::State& state) { calculator_curve<sc::reflectivity::specrefl_parratt_h>(state); }
void parratt_varying_sld_array(benchmark::State& state) { parratt_varying_sld(state, false); }
void parratt_varying_sld_point_by_point(benchmark::State& state) { parratt_varying_sld(state, true); }
void dynamic(benchmark::State& state) { calculator_curve<sc::reflectivity::specrefl_dynamic_h>(state); }
void kinematic(benchmark::State& state) { calculator_curve<sc::reflectivity::specrefl_kinematic_h>(state); }
void matrix_lr(benchmark::State& state) { calculator_curve<sc::reflectivity::specrefl_matrix_lr_h>(state); }

BENCHMARK(plain_loop)
    ->ArgNames({"bilayers", "points"})
    ->Args({50, 10'000})
    ->Args({10, 500})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(parratt)
    ->ArgNames({"bilayers", "points", "threads"})
    ->Args({50, 10'000, 1})
    ->Args({50, 10'000, 0})
    ->Args({10, 500, 1})
    ->Args({10, 500, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(dynamic)
    ->ArgNames({"bilayers", "points", "threads"})
    ->Args({50, 10'000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(kinematic)
    ->ArgNames({"bilayers", "points", "threads"})
    ->Args({50, 10'000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(matrix_lr)
    ->ArgNames({"bilayers", "points", "threads"})
    ->Args({50, 10'000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(parratt_varying_sld_array)
    ->ArgNames({"bilayers", "points"})
    ->Args({50, 10'000})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(parratt_varying_sld_point_by_point)
    ->ArgNames({"bilayers", "points"})
    ->Args({50, 10'000})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
