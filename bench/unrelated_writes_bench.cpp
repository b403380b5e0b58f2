// What a silent write of a parameter that nothing evaluated reads costs the nodes that cache values
// derived from their inputs: each node point by point, plain (":plain") beside the same points with
// one such write before each point (":written"), which is the reference the written case is judged
// against. The nodes: Parratt over 42 records (20 × [Ni 70 Å / Ti 30 Å] between vacuum and Si), the
// roughness-corrected matrix calculator over the same sample, the polyhedral potential of a box
// (its mesh cached), and Parratt inside an adaptive integral (21-point rule) of R(Q)·p over a
// parameter p in [0, 1] that the sample does not read, whose own abscissae are silent writes. Then
// the polyhedral potential over 20,000 points on 4 threads, alone (":alone") and while another
// thread writes an unrelated parameter silently in a loop (":written").
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_entities.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/integration/agk_h.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/layer/layer_h.h"
#include "ulvane/scattering/layer/layerstack_h.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/multilayer/multilayer_h.h"
#include "ulvane/scattering/potential/potential_builders.h"
#include "ulvane/scattering/reflectivity/specrefl_matrix_lr_h.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"
#include "ulvane/scattering/roughness/roughness_h.h"

namespace {

namespace sc = ulvane::scattering;
namespace fn = ulvane::core::functor;
using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using real_t = ulvane::core::functor_t<double>;
using cplx_t = ulvane::core::functor_t<std::complex<double>>;

constexpr std::size_t points = 512;

using bench::free_parameter;
using bench::layer;
using bench::setting;

// 20 × [Ni / Ti] on Si under vacuum: 42 records.
sc::multilayer_t sample() {
    const sc::layerstack_t stack(std::make_unique<sc::layer::layerstack_h<sc::layerstack_t>>(
        setting("Repetitions", 20), std::vector<sc::layer_t>{layer(9.41e-6, 70.0, 3.0), layer(-1.95e-6, 30.0, 3.0)}));
    return sc::multilayer_t(std::make_unique<sc::multilayer::multilayer_h<sc::multilayer_t>>(
        layer(0.0, 0.0, 0.0), std::vector<sc::layerstack_t>{stack}, layer(2.07e-6, 0.0, 3.0)));
}

// The amorphous materials need no source.
template <template <class> class Calculator>
real_t calculator(const variable_t& q) {
    return real_t(std::make_unique<Calculator<real_t>>(real_t(std::make_unique<fn::identity_functor_h<real_t>>(q)),
                                                       sample(), sc::source_t()));
}

// ∫ R(Q)·p dp over [0, 1].
real_t integral_over_unread(const variable_t& q) {
    const parameter_t p = free_parameter(0.5, "p");
    const real_t integrand(std::make_unique<fn::multiply_functor_h<real_t, real_t, real_t>>(
        calculator<sc::reflectivity::specrefl_parratt_h>(q),
        real_t(std::make_unique<fn::parameter_functor_h<real_t>>(p))));
    return real_t(std::make_unique<ulvane::core::integration::agk_f_p_limp_h<21>>(
        integrand, p, parameter_t::make_from_value(0.0), parameter_t::make_from_value(1.0),
        setting_t::make_bound_double("epsabs", 0.0, 0.0, 1e300, "", false),
        setting_t::make_bound_double("epsrel", 1e-10, 0.0, 1e300, "", false),
        setting_t::make_bound_int("maxiter", 200, 0, 1000, "", false)));
}

// A 10 × 8 × 6 box at the origin.
cplx_t polyhedral_potential(const variable_t& qx, const variable_t& qy, const variable_t& qz) {
    const auto f = [](double x) { return free_parameter(x); };
    const sc::material_t material(std::make_unique<sc::material::amorphous_material_h<sc::material_t>>(
        f(2.07e-6), f(-2.4e-8), parameter_t::make_from_value(0.0), false));
    const sc::geometry_t box = sc::geometry::make_box_geometry(f(10), f(8), f(6), "FF0000", "Box", "",
                                                               sc::vertex_t(f(0), f(0), f(0)), f(0), f(0), f(0));
    return sc::potential::make_shape_potential(qx, qy, qz, material, box, f(0), f(0), f(0),
                                               {sc::vertex_t(f(0), f(0), f(0))}, "Potential", "");
}

// Point i of a sweep over [from, to).
double sweep(std::size_t i, double from, double to) {
    return from + (to - from) * static_cast<double>(i) / static_cast<double>(points);
}

enum class writes { plain, written };

void report(benchmark::State& state) {
    state.counters["per_point"] = benchmark::Counter(
        static_cast<double>(points), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Node, class Point>
void point_by_point(benchmark::State& state, Node node, Point set_point, writes w) {
    parameter_t unrelated = free_parameter(1.0, "unrelated");
    double value = 1.0;
    for (auto _ : state)
        for (std::size_t i = 0; i < points; ++i) {
            if (w == writes::written) unrelated.getp()->set_value(value += 1e-9, true, true);
            set_point(i);
            benchmark::DoNotOptimize(node.getp()->evaluate());
        }
    report(state);
}

void reflectivity(benchmark::State& state, real_t (*make)(const variable_t&), writes w) {
    const variable_t q("Q");
    point_by_point(
        state, make(q), [&q](std::size_t i) { q.set_value(sweep(i, 0.005, 0.25)); }, w);
}

void parratt(benchmark::State& state, writes w) {
    reflectivity(state, calculator<sc::reflectivity::specrefl_parratt_h>, w);
}

void matrix_lr(benchmark::State& state, writes w) {
    reflectivity(state, calculator<sc::reflectivity::specrefl_matrix_lr_h>, w);
}

void parratt_in_integral(benchmark::State& state, writes w) { reflectivity(state, integral_over_unread, w); }

void potential(benchmark::State& state, writes w) {
    const variable_t qx("qx"), qy("qy"), qz("qz");
    point_by_point(
        state, polyhedral_potential(qx, qy, qz),
        [&](std::size_t i) {
            qx.set_value(sweep(i, -0.5, 0.5));
            qy.set_value(sweep(i, 0.3, -0.4));
            qz.set_value(sweep(i, -0.2, 0.45));
        },
        w);
}

// 20,000 points of the potential on 4 threads, with or without a thread writing silently meanwhile.
void potential_array(benchmark::State& state, writes w) {
    constexpr std::size_t n = 20'000;
    const variable_t qx("qx"), qy("qy"), qz("qz");
    cplx_t node = polyhedral_potential(qx, qy, qz);
    node.getp()->set_num_threads(4);
    array_t<double> q(3 * n);
    for (std::size_t i = 0; i < 3 * n; ++i) q[i] = 0.5 * std::sin(0.618 * static_cast<double>(i));
    array_t<std::complex<double>> out(n);
    std::atomic<bool> done{false};
    std::thread writer;
    if (w == writes::written)
        writer = std::thread([&done] {
            parameter_t unrelated = free_parameter(1.0, "unrelated");
            double value = 1.0;
            while (!done.load(std::memory_order_relaxed)) unrelated.getp()->set_value(value += 1e-9, true, true);
        });
    for (auto _ : state) {
        node.getp()->evaluate_array(q, out, false);
        benchmark::DoNotOptimize(out[0]);
    }
    done = true;
    if (writer.joinable()) writer.join();
    state.counters["per_point"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

#define UNRELATED_WRITES_PAIR(name)                                               \
    BENCHMARK_CAPTURE(name, plain, writes::plain)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(name, written, writes::written)->Unit(benchmark::kMicrosecond)

UNRELATED_WRITES_PAIR(parratt);
UNRELATED_WRITES_PAIR(matrix_lr);
UNRELATED_WRITES_PAIR(parratt_in_integral);
UNRELATED_WRITES_PAIR(potential);
BENCHMARK_CAPTURE(potential_array, alone, writes::plain)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(potential_array, written, writes::written)->UseRealTime()->Unit(benchmark::kMillisecond);

#undef UNRELATED_WRITES_PAIR
