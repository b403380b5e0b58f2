// Array evaluation of a functor of three variables, (x*y + z) * (x - z) / y, over 10^5 and 10^6
// points: the node graph at 1, 2, 4, 8 and all hardware threads, beside a hand-written loop of the same
// expression, alone and split over plain std::threads as the machine's ceiling. Then the block
// path of the functions of one argument whose vector code mends SLEEF's: the node f(x) on one
// thread and the vector function alone, beside SLEEF's plain AVX-512 function in a loop, the code
// before. "ns_per_point" is wall time per point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sleef_plain_loops.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/functor/vector_math.h"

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

// Arguments: points, "Number of Threads" (0: every core the process may use).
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

using array_function = void (*)(std::size_t, const double*, double*);

// A function of the block path over arguments drawn uniformly from [low, high], or from
// [-high, -low] and [low, high] when `both_signs`.
struct function_row {
    const char* name;
    std::function<real_t(real_t)> node;
    array_function vector_function;
    array_function plain_sleef;
    const char* range;
    double low, high;
    bool both_signs;
};

template <template <class, class> class Node>
std::function<real_t(real_t)> unary() {
    return [](real_t x) { return real_t(std::make_unique<Node<real_t, real_t>>(std::move(x))); };
}

// Small and middle phases (below and above SLEEF's first switch of reduction at 15), and the
// ordinary ranges of the others.
const std::vector<function_row>& function_rows() {
    namespace plain = sleef_plain_loops;
    namespace vm = fn::vector_math;
    static const std::vector<function_row> rows = {
        {"sin", unary<fn::sin_functor_h>(), vm::sin, plain::sin, "small", 0, 15, true},
        {"sin", unary<fn::sin_functor_h>(), vm::sin, plain::sin, "middle", 16, 1e4, true},
        {"cos", unary<fn::cos_functor_h>(), vm::cos, plain::cos, "small", 0, 15, true},
        {"cos", unary<fn::cos_functor_h>(), vm::cos, plain::cos, "middle", 16, 1e4, true},
        {"tan", unary<fn::tan_functor_h>(), vm::tan, plain::tan, "small", 0, 15, true},
        {"tan", unary<fn::tan_functor_h>(), vm::tan, plain::tan, "middle", 16, 1e4, true},
        {"exp", unary<fn::exp_functor_h>(), vm::exp, plain::exp, "ordinary", -700, 700, false},
        {"asinh", unary<fn::asinh_functor_h>(), vm::asinh, plain::asinh, "ordinary", 0, 1e6, true},
        {"acosh", unary<fn::acosh_functor_h>(), vm::acosh, plain::acosh, "ordinary", 1, 1e6, false},
    };
    return rows;
}

constexpr std::size_t function_points = 100000;

array_t<double> arguments(const function_row& row) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> magnitude(row.low, row.high);
    array_t<double> x(function_points);
    for (std::size_t i = 0; i < function_points; ++i) x[i] = (row.both_signs && i % 2 ? -1 : 1) * magnitude(random);
    return x;
}

void block_path(benchmark::State& state, const function_row& row) {
    const variable_t x("x");
    real_t f = row.node(leaf(x));
    f.getp()->set_num_threads(1);
    const array_t<double> c = arguments(row);
    array_t<double> out(function_points);
    for (auto _ : state) {
        f.getp()->evaluate_array(c, out, true);
        benchmark::DoNotOptimize(out.data());
    }
    set_counters(state, function_points);
}

void array_loop(benchmark::State& state, array_function function, const function_row& row) {
    const array_t<double> c = arguments(row);
    std::vector<double> out(function_points);
    for (auto _ : state) {
        function(function_points, c.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_counters(state, function_points);
}

void plain_sleef(benchmark::State& state, const function_row& row) {
    if (!__builtin_cpu_supports("avx512f")) {
        state.SkipWithError("no AVX-512F");
        return;
    }
    array_loop(state, row.plain_sleef, row);
}

const bool function_benchmarks_registered = [] {
    for (const function_row& row : function_rows()) {
        const std::string suffix = std::string("/") + row.name + "/" + row.range;
        benchmark::RegisterBenchmark(("block_path" + suffix).c_str(), block_path, row)->UseRealTime();
        benchmark::RegisterBenchmark(("vector_function" + suffix).c_str(), array_loop, row.vector_function, row)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("plain_sleef" + suffix).c_str(), plain_sleef, row)->UseRealTime();
    }
    return true;
}();

BENCHMARK(hand_loop)->Arg(100000)->Arg(1000000)->UseRealTime();
BENCHMARK(hand_threads)->ArgsProduct({{100000, 1000000}, {1, 2, 4, 8}})->ArgNames({"points", "threads"})->UseRealTime();
BENCHMARK(node_graph)
    ->ArgsProduct({{100000, 1000000}, {1, 2, 4, 8, 0}})
    ->ArgNames({"points", "threads"})
    ->UseRealTime();

}  // namespace
