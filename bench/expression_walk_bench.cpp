// Walks of a parameter expression built in a loop, ((t + t) + t) + ... of n additions, for n
// from 10 to 10^4: its variables, its parameters, a functor x * expression made over it, a
// replacement of t, and an archive round trip. Beside each, the same walk over the reference: one
// sum node over the same n + 1 operands, as large and one level deep. A walk costs the size of
// the expression whatever its depth; the two-level visit of the entity base grew by about 1.6 a
// level (0.35 s for the variables at depth 28, over 20 s at 40).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/reduction_parameter_h.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/functor_registration.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/serialization/archive.h"

namespace {

namespace en = ulvane::core::entities;
namespace fn = ulvane::core::functor;
namespace sz = ulvane::core::serialization;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using real_t = ulvane::core::functor_t<double>;

struct expression {
    parameter_t t = parameter_t::make_from_name("t");
    parameter_t value;
};

expression chain(int additions) {
    expression e;
    e.value = e.t;
    for (int i = 0; i < additions; ++i) e.value = ulvane::core::make_plus_parameter(e.value, e.t);
    return e;
}

expression flat_sum(int additions) {
    expression e;
    e.value = parameter_t::make_from_handler(
        std::make_unique<en::sum_parameter_h<parameter_t>>(std::vector<parameter_t>(additions + 1, e.t)));
    return e;
}

// The classes an archive of the expression names, in their start-up order.
void register_classes() {
    en::register_setting_classes();
    en::register_constraint_classes();
    en::register_parameter_classes();
    fn::register_functor_classes();
}

template <class Walk>
void walk(benchmark::State& state, expression (*make)(int), Walk&& step) {
    register_classes();
    expression e = make(static_cast<int>(state.range(0)));
    for (auto _ : state) step(e);
}

void variables(benchmark::State& state, expression (*make)(int)) {
    walk(state, make, [](expression& e) { benchmark::DoNotOptimize(e.value.get_variables()); });
}

void parameters(benchmark::State& state, expression (*make)(int)) {
    walk(state, make, [](expression& e) { benchmark::DoNotOptimize(e.value.get_parameters()); });
}

// A new functor over it, which lists its variables and parameters on wrapping.
void functor(benchmark::State& state, expression (*make)(int)) {
    const variable_t x("x");
    walk(state, make, [&](expression& e) {
        const real_t identity(std::make_unique<fn::identity_functor_h<real_t>>(x));
        benchmark::DoNotOptimize(
            real_t(std::make_unique<fn::multiply_functor_h<real_t, real_t, parameter_t>>(identity, e.value)));
    });
}

// t replaced by u, then u by t again.
void replacement(benchmark::State& state, expression (*make)(int)) {
    const parameter_t u = parameter_t::make_from_name("u");
    walk(state, make, [&](expression& e) {
        e.value.replace_parameter(e.t, u);
        e.value.replace_parameter(u, e.t);
    });
}

void archive(benchmark::State& state, expression (*make)(int)) {
    walk(state, make, [](expression& e) {
        std::stringstream bytes;
        {
            sz::output_archive_t out(bytes);
            sz::save_parameter_t(out, e.value);
        }
        sz::input_archive_t in(bytes);
        parameter_t back;
        sz::load_parameter_t(in, back);
        benchmark::DoNotOptimize(back);
    });
}

#define ULVANE_EXPRESSION_WALK(walk_name)      \
    BENCHMARK_CAPTURE(walk_name, chain, chain) \
        ->Arg(10)                              \
        ->Arg(20)                              \
        ->Arg(28)                              \
        ->Arg(32)                              \
        ->Arg(40)                              \
        ->Arg(100)                             \
        ->Arg(1000)                            \
        ->Arg(10000);                          \
    BENCHMARK_CAPTURE(walk_name, flat_sum_reference, flat_sum)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
ULVANE_EXPRESSION_WALK(variables)
ULVANE_EXPRESSION_WALK(parameters)
ULVANE_EXPRESSION_WALK(functor)
ULVANE_EXPRESSION_WALK(replacement)
ULVANE_EXPRESSION_WALK(archive)
#undef ULVANE_EXPRESSION_WALK

}  // namespace
