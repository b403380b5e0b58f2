// Building a box potential over n particle positions, each coordinate its own free parameter, as
// a caller placing n particles does: the cost of wiring the functor to 3n members.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_entities.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/potential/potential_builders.h"

namespace {

using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using namespace ulvane::scattering;

using bench::free_parameter;

// Times the wiring of a box potential alone. For each iteration positions makes n vertices of new
// free parameters while the clock is paused, and build_potential then hands them to
// make_box_potential with the clock running. The material is made once, before the loop, and
// serves every iteration.
std::vector<vertex_t> positions(std::size_t n) {
    std::vector<vertex_t> result;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto t = static_cast<double>(i);
        result.emplace_back(free_parameter(t), free_parameter(2 * t), free_parameter(3 * t));
    }
    return result;
}

void build_potential(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto material = material_t::make_from_handler(std::make_unique<material::amorphous_material_h<material_t>>(
        free_parameter(2.07e-6), free_parameter(2.4e-8), parameter_t::make_from_value(0.0), false));
    for (auto _ : state) {
        state.PauseTiming();
        auto placed = positions(n);
        state.ResumeTiming();
        auto f =
            potential::make_box_potential(variable_t("qx"), variable_t("qy"), variable_t("qz"), material, source_t(),
                                          free_parameter(10), free_parameter(20), free_parameter(30), free_parameter(0),
                                          free_parameter(0), free_parameter(0), std::move(placed), "Box", "");
        benchmark::DoNotOptimize(f.getp());
        state.PauseTiming();
        // Drops the functor while the clock is paused; left to the end of the scope, its teardown
        // would run after ResumeTiming and count as build time.
        f = {};
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// Runs n = 1000, 10000 and 100000; Complexity() fits a growth curve to the times over the n given
// to SetComplexityN.
BENCHMARK(build_potential)
    ->ArgName("positions")
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
