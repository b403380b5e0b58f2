// Parratt's reflectivity of a 100-layer stack (50 Ni/Ti bilayers with rough interfaces on Si)
// over 10^4 Q points, through the functor engine at one thread and at all cores. The counters
// give the wall time per point and per point and layer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/scattering/layer/layer_h.h"
#include "ulvane/scattering/layer/layerstack_h.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/multilayer/multilayer_h.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"
#include "ulvane/scattering/roughness/roughness_h.h"

namespace {

namespace sc = ulvane::scattering;
using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using real_t = ulvane::core::functor_t<double>;

constexpr std::size_t points = 10'000;
constexpr int bilayers = 50;
constexpr double layers = 2.0 * bilayers;

parameter_t free_parameter(double value, std::string name = "p") {
    return parameter_t(std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(std::move(name), value));
}

template <class T>
setting_t setting(std::string name, T value) {
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, T>>(std::move(name), value, ""));
}

sc::layer_t layer(double sld, double thickness, double sigma) {
    const sc::material_t material(std::make_unique<sc::material::amorphous_material_h<sc::material_t>>(
        free_parameter(sld, "re"), free_parameter(0.0, "im"), parameter_t::make_from_value(0.0), false));
    const sc::roughness_t roughness(std::make_unique<sc::roughness::roughness_h<sc::roughness_t>>(
        free_parameter(sigma, "sigma"), free_parameter(0.0), free_parameter(0.0), setting("Lateral", 0.0)));
    return sc::layer_t(std::make_unique<sc::layer::layer_h<sc::layer_t>>(
        material, free_parameter(0.0), free_parameter(0.0), free_parameter(0.0), free_parameter(thickness, "d"),
        roughness));
}

real_t parratt(int threads) {
    const sc::layerstack_t stack(std::make_unique<sc::layer::layerstack_h<sc::layerstack_t>>(
        setting("Repetitions", bilayers), std::vector<sc::layer_t>{layer(9.41e-6, 70.0, 3.0), layer(-1.95e-6, 50.0, 3.0)}));
    const sc::multilayer_t sample(std::make_unique<sc::multilayer::multilayer_h<sc::multilayer_t>>(
        layer(0.0, 0.0, 0.0), std::vector<sc::layerstack_t>{stack}, layer(2.07e-6, 0.0, 3.0)));
    real_t q(std::make_unique<ulvane::core::functor::identity_functor_h<real_t>>(variable_t("Q")));
    real_t f(std::make_unique<sc::reflectivity::specrefl_parratt_h<real_t>>(q, sample, sc::source_t()));
    f.getp()->set_num_threads(threads);
    return f;
}

void parratt_reflectivity(benchmark::State& state) {
    real_t f = parratt(static_cast<int>(state.range(0)));
    array_t<double> q(points);
    for (std::size_t i = 0; i < points; ++i) q[i] = 0.005 + 0.295 * static_cast<double>(i) / (points - 1);
    array_t<double> out(points);
    for (auto _ : state) {
        f.getp()->evaluate_array(q, out, false);
        benchmark::DoNotOptimize(out.data());
    }
    using benchmark::Counter;
    state.counters["per_point"] = Counter(points, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["per_point_layer"] =
        Counter(points * layers, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// "Number of Threads" 0 is all cores.
BENCHMARK(parratt_reflectivity)->ArgName("threads")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
