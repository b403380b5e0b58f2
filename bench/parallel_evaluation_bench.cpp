// Array evaluation on the default thread count (argument threads 0: every core the process may use)
// against one thread, side by side in one run: the box potential and the model 3 exp(-k x) + c
// over 10^2 to 10^6 points, and the Levenberg-Marquardt fit of that model to noise-free data
// 3 exp(-0.4 x) + 0.5 from (1, 0.1, 0) at 10^4 and 10^5 points ("evaluations_per_fit" counts
// the cost evaluations of one minimisation, its two passes included). The pool's round trip (a
// job of one empty piece per thread) sets the work below which evaluation stays serial: with
// workers still looking for work, and with workers asleep; so does the box evaluated after a
// pause of 1 ms, long enough for the workers to sleep. The fit's cheapest pass over its rows, a sum
// of squares, in pieces on such a pool beside the plain loop, sets the rows from which the fit's
// passes go in pieces.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <memory>
#include <thread>
#include <vector>

#include "ulvane/core/data/data_h.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/functor_thread_pool.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/functor/usable_cores.h"
#include "ulvane/core/model/abc_cost_h.h"
#include "ulvane/core/model/functor_model_h.h"
#include "ulvane/core/model/modelstack_h.h"
#include "ulvane/core/model/scaling_cost_h.h"
#include "ulvane/core/optimizer/lm_optimizer_h.h"
#include "ulvane/math/mpfit_row_pieces.h"
#include "ulvane/math/mpfit_vector_loops.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/potential/potential_builders.h"

namespace {

namespace fn = ulvane::core::functor;
namespace md = ulvane::core::model;
using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using real_t = ulvane::core::functor_t<double>;
using cplx = std::complex<double>;

parameter_t parameter(const char* name, double value) {
    return parameter_t(std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(name, value));
}

template <class Node, class... Operands>
real_t node(Operands... operands) {
    return real_t(std::make_unique<Node>(std::move(operands)...));
}

// a exp(-k x) + c.
real_t exponential(const variable_t& x, const parameter_t& a, const parameter_t& k, const parameter_t& c) {
    const real_t kx =
        node<fn::multiply_functor_h<real_t, real_t, parameter_t>>(node<fn::identity_functor_h<real_t>>(x), k);
    const real_t decay = node<fn::exp_functor_h<real_t, real_t>>(node<fn::unary_minus_functor_h<real_t, real_t>>(kx));
    return node<fn::plus_functor_h<real_t, real_t, parameter_t>>(
        node<fn::multiply_functor_h<real_t, real_t, parameter_t>>(decay, a), c);
}

array_t<double> grid(std::size_t points) {
    array_t<double> x(points);
    for (std::size_t i = 0; i < points; ++i) x[i] = 10.0 * static_cast<double>(i) / static_cast<double>(points);
    return x;
}

void set_items(benchmark::State& state, std::size_t points) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}

// Arguments: points, threads.
void exponential_model(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    real_t f = exponential(variable_t("x"), parameter("a", 3.0), parameter("k", 0.4), parameter("c", 0.5));
    f.getp()->set_num_threads(static_cast<int>(state.range(1)));
    const array_t<double> x = grid(points);
    array_t<double> out(points);
    for (auto _ : state) {
        f.getp()->evaluate_array(x, out, true);
        benchmark::DoNotOptimize(out.data());
    }
    set_items(state, points);
}

// qx, qy, qz of each point, one point after the other, in (-0.5, 0.5).
array_t<double> q_points(std::size_t points) {
    array_t<double> q(3 * points);
    for (std::size_t i = 0; i < 3 * points; ++i) q[i] = 0.5 * std::sin(0.618 * static_cast<double>(i));
    return q;
}

// Arguments: points, threads, and 1 to let the pool's workers fall asleep before each
// evaluation.
void box_potential(benchmark::State& state) {
    using namespace ulvane::scattering;
    const auto points = static_cast<std::size_t>(state.range(0));
    const auto material = material_t::make_from_handler(std::make_unique<material::amorphous_material_h<material_t>>(
        parameter("re", 2.07e-6), parameter("im", 2.4e-8), parameter_t::make_from_value(0.0), false));
    const std::vector<vertex_t> origin{{parameter("x", 0), parameter("y", 0), parameter("z", 0)}};
    auto f = potential::make_box_potential(variable_t("qx"), variable_t("qy"), variable_t("qz"), material, source_t(),
                                           parameter("wx", 10), parameter("wy", 20), parameter("wz", 30),
                                           parameter("s", 0), parameter("s", 0), parameter("s", 0), origin, "Box", "");
    f.getp()->set_num_threads(static_cast<int>(state.range(1)));
    const array_t<double> q = q_points(points);
    array_t<cplx> out(points);
    for (auto _ : state) {
        if (state.range(2) == 1) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            state.ResumeTiming();
        }
        f.getp()->evaluate_array(q, out, false);
        benchmark::DoNotOptimize(out.data());
    }
    set_items(state, points);
}

// Arguments: points, threads.
void exponential_fit(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    const array_t<double> x = grid(points);
    array_t<double> y(points), errors(points);
    for (std::size_t i = 0; i < points; ++i) {
        y[i] = 3.0 * std::exp(-0.4 * x[i]) + 0.5;
        errors[i] = 0.01;
    }
    parameter_t a = parameter("a", 1.0), k = parameter("k", 0.1), c = parameter("c", 0.0);
    for (parameter_t* p : {&a, &k, &c}) p->getp()->set_limits(-1e3, 1e3);
    real_t f = exponential(variable_t("x"), a, k, c);
    f.getp()->set_num_threads(static_cast<int>(state.range(1)));
    const ulvane::core::data_t data(
        std::make_unique<ulvane::core::data::data_h<ulvane::core::data_t>>(x, y, errors, 1));
    const ulvane::core::cost_t cost(std::make_unique<md::no_scaling_cost_h<ulvane::core::cost_t>>(
        md::make_weight_setting(1.0), md::make_normalize_setting(false), md::make_error_weighting_setting("data")));
    const ulvane::core::model_t model(
        std::make_unique<md::functor_model_h<ulvane::core::model_t, ulvane::core::data_t>>(f, data, cost));
    ulvane::core::optimizer_t optimizer = ulvane::core::optimizer::make_lm_optimizer(ulvane::core::modelstack_t(
        std::make_unique<md::modelstack_h<ulvane::core::modelstack_t>>(std::vector<ulvane::core::model_t>{model})));
    std::size_t evaluations = 0;
    for (auto _ : state) {
        for (auto [p, v] : {std::pair{a, 1.0}, std::pair{k, 0.1}, std::pair{c, 0.0}})
            p.getp()->set_value(v, false, true);
        optimizer.minimize();
        evaluations = optimizer.get_num_evaluations();
    }
    if (std::abs(a.getp()->get_value() - 3.0) > 1e-6) state.SkipWithError("the fit missed its solution");
    state.counters["evaluations_per_fit"] = static_cast<double>(evaluations);
}

// Argument: 0 workers still looking for work, 1 workers asleep.
void pool_round_trip(benchmark::State& state) {
    const auto workers = fn::usable_cores() - 1;
    const auto pool = fn::functor_thread_pool::make_with_workers(workers);
    auto nothing = [](std::size_t, std::size_t) {};
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            state.ResumeTiming();
        }
        pool->run(workers + 1, nothing);
    }
}

// The pieces of a pass on a pool of every core the process may use, as a fit's first model's
// functor has one.
class pool_runner final : public ulvane::math::mpfit_piece_runner {
public:
    pool_runner() : m_pool(fn::functor_thread_pool::make_with_workers(fn::usable_cores() - 1)) {}
    void run(std::size_t pieces, piece_function function, void* context) override {
        auto piece = [&](std::size_t i, std::size_t) { function(context, i); };
        m_pool->run(pieces, piece);
    }

private:
    std::shared_ptr<fn::functor_thread_pool> m_pool;
};

// Arguments: rows, 1 for the pieces on the pool, 0 for them in order on the calling thread.
void sum_of_squares_pass(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const array_t<double> v = grid(rows);
    pool_runner runner;
    const ulvane::math::mpfit_piece_runner_scope scope(state.range(1) == 1 ? &runner : nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(ulvane::math::mpfit_sum_of_squares(rows, v.data()));
    set_items(state, rows);
}

void point_counts(benchmark::internal::Benchmark* b) {
    b->ArgNames({"points", "threads"});
    for (std::int64_t points = 100; points <= 1'000'000; points *= 10)
        for (std::int64_t threads : {1, 0}) b->Args({points, threads});
}

// The box's arguments with no pause.
void box_point_counts(benchmark::internal::Benchmark* b) {
    b->ArgNames({"points", "threads", "after_pause"});
    for (std::int64_t points = 100; points <= 1'000'000; points *= 10)
        for (std::int64_t threads : {1, 0}) b->Args({points, threads, 0});
}

BENCHMARK(pool_round_trip)->ArgName("asleep")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(sum_of_squares_pass)
    ->ArgNames({"rows", "pool"})
    ->ArgsProduct({{32768, 65536, 100'000, 1'000'000}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(exponential_model)->Apply(point_counts)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(box_potential)->Apply(box_point_counts)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(box_potential)
    ->ArgNames({"points", "threads", "after_pause"})
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {1, 0}, {1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(exponential_fit)
    ->ArgNames({"points", "threads"})
    ->ArgsProduct({{10'000, 100'000}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
