// The form-factor kernels, each over 10^6 points of q: the time per point (ns_per_point).
// The polyhedral kernels run on the cube and on a sphere mesh of 16 slices and 8 stacks,
// at |q|·size below 10 (series) and from 10 to 50 (face sum).
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/scattering/csg/vector_t.h"
#include "ulvane/scattering/ff/analytic_ff.h"
#include "ulvane/scattering/ff/phase_factor.h"
#include "ulvane/scattering/ff/shape3d_ff_cache_t.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace {

using namespace ulvane::scattering;
using ulvane::core::parameter_t;
using csg::vector_t;

constexpr std::size_t point_count = 1000000;

// Points of random direction with |q| uniform in [lo, hi).
std::vector<vector_t> points(double lo, double hi) {
    std::mt19937_64 engine(12345);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> magnitude(lo, hi);
    std::vector<vector_t> result(point_count);
    for (vector_t& q : result) {
        const vector_t d{normal(engine), normal(engine), normal(engine)};
        q = d * (magnitude(engine) / length(d));
    }
    return result;
}

template <class Kernel>
void over_points(benchmark::State& state, const std::vector<vector_t>& qs, Kernel kernel) {
    for (auto _ : state) {
        double sum = 0.0;
        for (const vector_t& q : qs) sum += std::real(kernel(q));
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_point"] = benchmark::Counter(
        static_cast<double>(qs.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

vertex_t origin() {
    return vertex_t(parameter_t::make_from_value(0), parameter_t::make_from_value(0), parameter_t::make_from_value(0));
}

ff::shape3d_ff_cache_t cube_cache() {
    const parameter_t one = parameter_t::make_from_value(1);
    const parameter_t zero = parameter_t::make_from_value(0);
    ff::shape3d_ff_cache_t cache;
    cache.rebuild_mesh(geometry::make_box_geometry(one, one, one, "FF0000", "Box", "", origin(), zero, zero, zero)
                           .getp()
                           ->build_mesh());
    return cache;
}

ff::shape3d_ff_cache_t sphere_cache() {
    ff::shape3d_ff_cache_t cache;
    cache.rebuild_mesh(geometry::make_sphere_geometry(parameter_t::make_from_value(1), 16, 8, "FF0000", "Sphere", "",
                                                      origin())
                           .getp()
                           ->build_mesh());
    return cache;
}

void box(benchmark::State& state) {
    over_points(state, points(0, 5), [](const vector_t& q) {
        return ff::box_ff(q.x, q.y, q.z, 1, 2, 3, 0.1, 0.1, 0.1);
    });
}

void sphere(benchmark::State& state) {
    over_points(state, points(0, 10), [](const vector_t& q) { return ff::sphere_ff(q.x, q.y, q.z, 1, 0.1); });
}

void cylinder(benchmark::State& state) {
    over_points(state, points(0, 10), [](const vector_t& q) {
        return ff::cylinder_ff(q.x, q.y, q.z, 1, 2, 0.1, 0.1);
    });
}

void phase(benchmark::State& state) {
    over_points(state, points(0, 10), [](const vector_t& q) { return ff::phase_factor(q.x, q.y, q.z, 1, -2, 3); });
}

void polyhedron(benchmark::State& state, const ff::shape3d_ff_cache_t& cache, double lo, double hi) {
    over_points(state, points(lo / cache.size(), hi / cache.size()), [&cache](const vector_t& q) {
        return cache.evaluate(q.x, q.y, q.z, 0.1, 0.1, 0.1);
    });
}

void cube_series(benchmark::State& state) { polyhedron(state, cube_cache(), 0, 10); }
void cube_face_sum(benchmark::State& state) { polyhedron(state, cube_cache(), 10, 50); }
void sphere_mesh_series(benchmark::State& state) { polyhedron(state, sphere_cache(), 0, 10); }
void sphere_mesh_face_sum(benchmark::State& state) { polyhedron(state, sphere_cache(), 10, 50); }

BENCHMARK(box)->Unit(benchmark::kMillisecond);
BENCHMARK(sphere)->Unit(benchmark::kMillisecond);
BENCHMARK(cylinder)->Unit(benchmark::kMillisecond);
BENCHMARK(phase)->Unit(benchmark::kMillisecond);
BENCHMARK(cube_series)->Unit(benchmark::kMillisecond);
BENCHMARK(cube_face_sum)->Unit(benchmark::kMillisecond);
BENCHMARK(sphere_mesh_series)->Unit(benchmark::kMillisecond);
BENCHMARK(sphere_mesh_face_sum)->Unit(benchmark::kMillisecond);

}  // namespace
