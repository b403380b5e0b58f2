// A call from Python as the complex functor wrapper makes it: a fresh output array of the points'
// length, the box potential (10 x 20 x 30, at the origin or at (50, -30, 20)) evaluated from three
// coordinate columns into it, and the array freed, at 10^6 and 10^7 points on 1 thread, 8 and
// every core the process may use (threads 0). Beside it, in the same run: the evaluation into an output
// written before (what a fresh one should cost no more than); the same output made and freed
// with every element written by a plain loop on the calling thread, which is all that costs the
// caller when the pages are faulted in there; and that loop over an output written before (the
// bare writes). Run it pinned, e.g. `taskset -c 0-7 build/bench/fresh_output_bench`.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/potential/potential_builders.h"

namespace {

using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using cplx = std::complex<double>;

parameter_t parameter(const char* name, double value) {
    return parameter_t(std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(name, value));
}

// The box at the origin, or at (50, -30, 20) when placed.
ulvane::core::functor_t<cplx> box(bool placed) {
    using namespace ulvane::scattering;
    const auto material = material_t::make_from_handler(std::make_unique<material::amorphous_material_h<material_t>>(
        parameter("re", 2.07e-6), parameter("im", 2.4e-8), parameter_t::make_from_value(0.0), false));
    const std::vector<vertex_t> at{
        {parameter("x", placed ? 50 : 0), parameter("y", placed ? -30 : 0), parameter("z", placed ? 20 : 0)}};
    return potential::make_box_potential(variable_t("qx"), variable_t("qy"), variable_t("qz"), material, source_t(),
                                         parameter("wx", 10), parameter("wy", 20), parameter("wz", 30),
                                         parameter("s", 0), parameter("s", 0), parameter("s", 0), at, "Box", "");
}

// qx, qy, qz, one column each, in (-0.6, 0.6).
std::vector<std::vector<double>> q_columns(std::size_t points) {
    std::vector<std::vector<double>> q(3, std::vector<double>(points));
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < points; ++i) q[j][i] = 0.6 * std::sin(0.618 * static_cast<double>(3 * i + j));
    return q;
}

void set_items(benchmark::State& state, std::size_t points) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}

// Arguments: points, threads, placed (1: the box at (50, -30, 20)).
void fresh_output_evaluation(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    auto f = box(state.range(2) == 1);
    f.getp()->set_num_threads(static_cast<int>(state.range(1)));
    const auto q = q_columns(points);
    const double* columns[] = {q[0].data(), q[1].data(), q[2].data()};
    for (auto _ : state) {
        array_t<cplx> out(points);
        f.getp()->evaluate_columns(points, {columns, 1, 0}, out.data(), true);
        benchmark::DoNotOptimize(out.data());
    }
    set_items(state, points);
}

// Arguments: points, threads, placed; the output made and written once, before the timing.
void written_output_evaluation(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    auto f = box(state.range(2) == 1);
    f.getp()->set_num_threads(static_cast<int>(state.range(1)));
    const auto q = q_columns(points);
    const double* columns[] = {q[0].data(), q[1].data(), q[2].data()};
    const auto out = array_t<cplx>::make_filled(points, cplx());
    for (auto _ : state) {
        f.getp()->evaluate_columns(points, {columns, 1, 0}, out.data(), true);
        benchmark::DoNotOptimize(out.data());
    }
    set_items(state, points);
}

// Arguments: points.
void fresh_output_plain_writes(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        array_t<cplx> out(points);
        for (std::size_t i = 0; i < points; ++i) out[i] = cplx(static_cast<double>(i), 1.0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_items(state, points);
}

// Arguments: points.
void written_output_plain_writes(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    const array_t<cplx> out(points);
    for (auto _ : state) {
        for (std::size_t i = 0; i < points; ++i) out[i] = cplx(static_cast<double>(i), 1.0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_items(state, points);
}

}  // namespace

BENCHMARK(fresh_output_evaluation)
    ->ArgNames({"points", "threads", "placed"})
    ->ArgsProduct({{1'000'000, 10'000'000}, {1, 8, 0}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(written_output_evaluation)
    ->ArgNames({"points", "threads", "placed"})
    ->ArgsProduct({{1'000'000, 10'000'000}, {1, 8, 0}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(fresh_output_plain_writes)
    ->ArgName("points")
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(written_output_plain_writes)
    ->ArgName("points")
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
