// The Levenberg-Marquardt fit of a noise-free 3 exp(-0.4 x) + 0.5 over 10^4 points from (1, 0.1, 0),
// the model evaluated on every hardware thread (argument 0) or on one. "evaluations_per_fit"
// counts the cost evaluations of one minimisation, its two passes included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ulvane/core/data/data_h.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/model/abc_cost_h.h"
#include "ulvane/core/model/functor_model_h.h"
#include "ulvane/core/model/modelstack_h.h"
#include "ulvane/core/model/scaling_cost_h.h"
#include "ulvane/core/optimizer/lm_optimizer_h.h"

namespace {

namespace fn = ulvane::core::functor;
namespace md = ulvane::core::model;
using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using real_t = ulvane::core::functor_t<double>;

// The limits of ±1000 lie far outside both the start values (1, 0.1, 0) and the solution (3, 0.4,
// 0.5), so they do not bind at the minimum.
parameter_t parameter(const char* name, double value) {
    parameter_t p = parameter_t::make_from_handler(
        std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(name, value));
    p.getp()->set_limits(-1e3, 1e3);
    return p;
}

array_t<double> numbers(const std::vector<double>& values) {
    array_t<double> array(values.size());
    std::copy(values.begin(), values.end(), array.begin());
    return array;
}

// Operands are taken by value and moved into the node, so a named handle passed in, such as `x` or
// `k`, is copied and stays usable by the caller.
template <class Node, class... Operands>
real_t node(Operands... operands) {
    return real_t(std::make_unique<Node>(std::move(operands)...));
}

void exponential_fit(benchmark::State& state) {
    constexpr std::size_t points = 10000;
    std::vector<double> xs(points), ys(points);
    for (std::size_t i = 0; i < points; ++i) {
        // The grid runs from 0 to 9.999 in steps of 0.001: i = 5000 gives x = 5 and y = 3 exp(-2)
        // + 0.5, about 0.906.
        xs[i] = 10.0 * static_cast<double>(i) / points;
        ys[i] = 3.0 * std::exp(-0.4 * xs[i]) + 0.5;
    }
    variable_t x("x");
    // These handles are kept because the timing loop resets the fit through them and the final
    // check reads `a`; both rely on them referring to the parameters inside the graph.
    parameter_t a = parameter("a", 1.0), k = parameter("k", 0.1), c = parameter("c", 0.0);
    // The graph is built from the inside out: k x, its negative, the exponential, then times a and
    // plus c.
    const real_t kx = node<fn::multiply_functor_h<real_t, real_t, parameter_t>>(
        node<fn::identity_functor_h<real_t>>(x), k);
    const real_t decay = node<fn::exp_functor_h<real_t, real_t>>(node<fn::unary_minus_functor_h<real_t, real_t>>(kx));
    real_t f = node<fn::plus_functor_h<real_t, real_t, parameter_t>>(
        node<fn::multiply_functor_h<real_t, real_t, parameter_t>>(decay, a), c);
    f.getp()->set_num_threads(static_cast<int>(state.range(0)));
    // Every point gets the same error, 0.01, so no part of the curve weighs more than another.
    const ulvane::core::data_t data(std::make_unique<ulvane::core::data::data_h<ulvane::core::data_t>>(
        numbers(xs), numbers(ys), numbers(std::vector<double>(points, 0.01)), 1));
    const ulvane::core::cost_t cost(std::make_unique<md::no_scaling_cost_h<ulvane::core::cost_t>>(
        md::make_weight_setting(1.0), md::make_normalize_setting(false), md::make_error_weighting_setting("data")));
    const ulvane::core::model_t model(
        std::make_unique<md::functor_model_h<ulvane::core::model_t, ulvane::core::data_t>>(f, data, cost));
    ulvane::core::optimizer_t optimizer = ulvane::core::optimizer::make_lm_optimizer(
        ulvane::core::modelstack_t(std::make_unique<md::modelstack_h<ulvane::core::modelstack_t>>(
            std::vector<ulvane::core::model_t>{model})));
    std::size_t evaluations = 0;
    for (auto _ : state) {
        // Each iteration must begin at the same start values; without the reset, every fit after
        // the first would start at the solution and the timing would show almost no work. The
        // reset itself is timed.
        for (auto [p, v] : {std::pair{a, 1.0}, std::pair{k, 0.1}, std::pair{c, 0.0}}) p.getp()->set_value(v, false, true);
        optimizer.minimize();
        // Overwritten rather than summed, so the counter reports the last fit alone.
        evaluations = optimizer.get_num_evaluations();
    }
    // Checks the last fit only, after the timing: an amplitude of 3.00001 would mark the run as an
    // error.
    if (std::abs(a.getp()->get_value() - 3.0) > 1e-6) state.SkipWithError("the fit missed its solution");
    state.counters["evaluations_per_fit"] = static_cast<double>(evaluations);
}

// Wall time is used because the calling thread's CPU time would leave out work done on other
// threads.
BENCHMARK(exponential_fit)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
