// Array evaluation of a functor of three variables, (x*y + z) * (x - z) / y, over 10^5 and 10^6
// points: the node graph at 1, 2, 4, 8 and all hardware threads, beside a hand-written loop of the same
// expression, alone and split over plain std::threads as the machine's ceiling. "ns_per_point" is
// wall time per point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/leaf_nodes.h"

namespace {

using ulvane::core::array_t;
using ulvane::core::variable_t;
using real_t = ulvane::core::functor_t<double>;
namespace fn = ulvane::core::functor;

real_t leaf(const variable_t& v) { return real_t(std::make_unique<fn::identity_functor_h<real_t>>(v)); }

template <template <class, class, class> class Node>
real_t node(real_t left, real_t right) {
    return real_t(std::make_unique<Node<real_t, real_t, real_t>>(std::move(left), std::move(right)));
}

real_t operator+(real_t a, real_t b) { return node<fn::plus_functor_h>(std::move(a), std::move(b)); }
real_t operator-(real_t a, real_t b) { return node<fn::minus_functor_h>(std::move(a), std::move(b)); }
real_t operator*(real_t a, real_t b) { return node<fn::multiply_functor_h>(std::move(a), std::move(b)); }
real_t operator/(real_t a, real_t b) { return node<fn::divide_functor_h>(std::move(a), std::move(b)); }

array_t<double> coordinates(std::size_t points) {
    array_t<double> values(3 * points);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1.0 + std::fmod(0.37 * static_cast<double>(i), 5.0);
    return values;
}

void set_counters(benchmark::State& state, std::size_t points) {
    state.counters["ns_per_point"] =
        benchmark::Counter(static_cast<double>(points) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void hand_chunk(const double* p, double* out, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
        const double x = p[3 * k], y = p[3 * k + 1], z = p[3 * k + 2];
        out[k] = (x * y + z) * (x - z) / y;
    }
}

void hand_loop(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    const array_t<double> c = coordinates(points);
    std::vector<double> out(points);
    for (auto _ : state) {
        hand_chunk(c.data(), out.data(), 0, points);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_counters(state, points);
}

// The machine's own ceiling. Arguments: points, threads (one contiguous chunk per std::thread,
// started afresh each iteration).
void hand_threads(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<std::size_t>(state.range(1));
    const array_t<double> c = coordinates(points);
    std::vector<double> out(points);
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < threads; ++t)
            workers.emplace_back(hand_chunk, c.data(), out.data(), points * t / threads, points * (t + 1) / threads);
        for (auto& worker : workers) worker.join();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_counters(state, points);
}

// Arguments: points, "Number of Threads" (0: all the hardware offers).
void node_graph(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    variable_t x("x"), y("y"), z("z");
    const real_t lx = leaf(x), ly = leaf(y), lz = leaf(z);
    real_t f = (lx * ly + lz) * (lx - lz) / ly;
    f.getp()->set_num_threads(static_cast<int>(state.range(1)));
    const array_t<double> c = coordinates(points);
    array_t<double> out(points);
    f.getp()->evaluate_array(c, out, true);  // the pool and the worker copies are made once
    for (auto _ : state) {
        f.getp()->evaluate_array(c, out, true);
        benchmark::DoNotOptimize(out.data());
    }
    set_counters(state, points);
}

BENCHMARK(hand_loop)->Arg(100000)->Arg(1000000)->UseRealTime();
BENCHMARK(hand_threads)->ArgsProduct({{100000, 1000000}, {1, 2, 4, 8}})->ArgNames({"points", "threads"})->UseRealTime();
BENCHMARK(node_graph)
    ->ArgsProduct({{100000, 1000000}, {1, 2, 4, 8, 0}})
    ->ArgNames({"points", "threads"})
    ->UseRealTime();

}  // namespace
