// The form-factor kernels, each over 10^6 points of q: the time per point (ns_per_point).
// The polyhedral kernels run on the cube and on a sphere mesh of 16 slices and 8 stacks,
// at |q|·size below 10 (series) and from 10 to 50 (face sum). The node_ benchmarks evaluate
// the form-factor nodes, the phase node and a shape's placed form factor over the same points
// through functor array evaluation on one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/csg/vector_t.h"
#include "ulvane/scattering/ff/analytic_ff.h"
#include "ulvane/scattering/ff/analytic_ff_h.h"
#include "ulvane/scattering/ff/phase_factor.h"
#include "ulvane/scattering/ff/shape3d_ff_cache_t.h"
#include "ulvane/scattering/ff/shape3d_ff_h.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/shape/phase_functor.h"
#include "ulvane/scattering/shape/primitive_shapes.h"

namespace {

using namespace ulvane::scattering;
using csg::vector_t;
using ulvane::core::parameter_t;

constexpr std::size_t point_count = 1000000;

// Points of random direction with |q| uniform in [lo, hi).
std::vector<vector_t> points(double lo, double hi) {
    // The fixed seed gives the same points on every call with the same range, so benchmarks
    // sharing a range can be compared point for point.
    std::mt19937_64 engine(12345);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> magnitude(lo, hi);
    std::vector<vector_t> result(point_count);
    for (vector_t& q : result) {
        // Three independent normal components have a spherically symmetric distribution, so the
        // direction favours no axis.
        const vector_t d{normal(engine), normal(engine), normal(engine)};
        // Dividing by the length leaves a unit direction, which the drawn magnitude then scales: d
        // = (0, 3, 4) with magnitude 10 gives q = (0, 6, 8).
        q = d * (magnitude(engine) / length(d));
    }
    return result;
}

// Times one kernel over all points per iteration. The kernel's type is a template parameter, so
// the compiler can inline the lambda instead of calling it through a pointer. The summed real
// parts make every result count towards an observed value; otherwise the calls could be optimized
// away. std::real lets real and complex kernels share the loop.
template <class Kernel>
void over_points(benchmark::State& state, const std::vector<vector_t>& qs, Kernel kernel) {
    for (auto _ : state) {
        double sum = 0.0;
        for (const vector_t& q : qs) sum += std::real(kernel(q));
        benchmark::DoNotOptimize(sum);
    }
    // The rate flag multiplies the point count by the iterations and divides by the elapsed time,
    // and kInvert turns points per second into seconds per point. With 10^6 points in 20 ms, the
    // rate is 5·10^7 per second and the counter 2·10^-8 s, which is 20 ns.
    state.counters["ns_per_point"] = benchmark::Counter(
        static_cast<double>(qs.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

vertex_t origin() {
    return vertex_t(parameter_t::make_from_value(0), parameter_t::make_from_value(0), parameter_t::make_from_value(0));
}

// Builds the mesh of a cube of edge 1 about the origin and loads it into a cache, which the
// polyhedral kernels then evaluate. This happens once per benchmark function call, outside the
// timed loop.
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
    cache.rebuild_mesh(
        geometry::make_sphere_geometry(parameter_t::make_from_value(1), 16, 8, "FF0000", "Sphere", "", origin())
            .getp()
            ->build_mesh());
    return cache;
}

void box(benchmark::State& state) {
    over_points(state, points(0, 5),
                [](const vector_t& q) { return ff::box_ff(q.x, q.y, q.z, 1, 2, 3, 0.1, 0.1, 0.1); });
}

void sphere(benchmark::State& state) {
    over_points(state, points(0, 10), [](const vector_t& q) { return ff::sphere_ff(q.x, q.y, q.z, 1, 0.1); });
}

void cylinder(benchmark::State& state) {
    over_points(state, points(0, 10), [](const vector_t& q) { return ff::cylinder_ff(q.x, q.y, q.z, 1, 2, 0.1, 0.1); });
}

void phase(benchmark::State& state) {
    over_points(state, points(0, 10), [](const vector_t& q) { return ff::phase_factor(q.x, q.y, q.z, 1, -2, 3); });
}

// Dividing the bounds by the mesh's own size makes lo and hi limits on |q|·size, so the same pair
// selects the same regime for any mesh. The lambda may hold the cache by reference because
// over_points finishes before this function returns.
void polyhedron(benchmark::State& state, const ff::shape3d_ff_cache_t& cache, double lo, double hi) {
    over_points(state, points(lo / cache.size(), hi / cache.size()),
                [&cache](const vector_t& q) { return cache.evaluate(q.x, q.y, q.z, 0.1, 0.1, 0.1); });
}

// The temporary cache lives until the end of the full expression, so it stays valid for the whole
// run although polyhedron takes it by reference.
void cube_series(benchmark::State& state) { polyhedron(state, cube_cache(), 0, 10); }
void cube_face_sum(benchmark::State& state) { polyhedron(state, cube_cache(), 10, 50); }
void sphere_mesh_series(benchmark::State& state) { polyhedron(state, sphere_cache(), 0, 10); }
void sphere_mesh_face_sum(benchmark::State& state) { polyhedron(state, sphere_cache(), 10, 50); }

using complex_functor_t = ulvane::core::functor_t<std::complex<double>>;
using ulvane::core::variable_t;

parameter_t constant(double value) { return parameter_t::make_from_value(value); }

// The variables qx, qy, qz, whose names sort in axis order, so that each point is (qx, qy, qz).
struct wave_vector {
    variable_t qx{"qx"};
    variable_t qy{"qy"};
    variable_t qz{"qz"};
};

// Counterpart of over_points for functor nodes: the points are packed into one coordinate array
// and evaluated in a single call per iteration. Packing and allocating the output come before the
// timed loop, so neither is measured.
void over_nodes(benchmark::State& state, const std::vector<vector_t>& qs, complex_functor_t f) {
    ulvane::core::array_t<double> coordinates(3 * qs.size());
    for (std::size_t i = 0; i < qs.size(); ++i) {
        // Coordinates are interleaved with a stride of three: point 2 occupies entries 6, 7 and 8.
        // The order x, y, z must match the sorted order of the functor's variables.
        coordinates.data()[3 * i] = qs[i].x;
        coordinates.data()[3 * i + 1] = qs[i].y;
        coordinates.data()[3 * i + 2] = qs[i].z;
    }
    ulvane::core::array_t<std::complex<double>> out(qs.size());
    // One thread keeps the time per point comparable with the kernel loops, which run on the
    // calling thread.
    f.getp()->set_num_threads(1);
    for (auto _ : state) {
        f.getp()->evaluate_array(coordinates, out, false);
        benchmark::DoNotOptimize(out.data());
    }
    // The same counter as in over_points, so a node's time can be set beside that of its kernel.
    state.counters["ns_per_point"] = benchmark::Counter(
        static_cast<double>(qs.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Uses the dimensions, widths and q range of the box benchmark, and through the fixed seed the
// same points, so the difference between the two times is the cost of going through the node.
void node_box(benchmark::State& state) {
    const wave_vector q;
    over_nodes(state, points(0, 5),
               make_box_ff(q.qx, q.qy, q.qz, constant(1), constant(2), constant(3), constant(0.1), constant(0.1),
                           constant(0.1), "FF Box", ""));
}

void node_sphere(benchmark::State& state) {
    const wave_vector q;
    over_nodes(state, points(0, 10), make_sphere_ff(q.qx, q.qy, q.qz, constant(1), constant(0.1), "FF Sphere", ""));
}

void node_cylinder(benchmark::State& state) {
    const wave_vector q;
    over_nodes(
        state, points(0, 10),
        make_cylinder_ff(q.qx, q.qy, q.qz, constant(1), constant(2), constant(0.1), constant(0.1), "FF Cylinder", ""));
}

void node_phase(benchmark::State& state) {
    const wave_vector q;
    // The same position as the literals in the phase benchmark.
    const vertex_t position(constant(1), constant(-2), constant(3));
    over_nodes(state, points(0, 10), shape::detail::make_phase_functor(q.qx, q.qy, q.qz, position));
}

// The cube of edge 1 about the origin, size √3/2.
void node_polyhedron(benchmark::State& state, double lo, double hi) {
    const wave_vector q;
    const parameter_t one = constant(1);
    const parameter_t zero = constant(0);
    // Half the diagonal of the unit cube, √(3 · 0.5²) ≈ 0.866, written out because no cache is at
    // hand here. The limit 10 thus becomes |q| ≈ 11.5. It must change with the edges passed to
    // make_box_geometry, or the points would drift out of the intended range.
    const double size = std::sqrt(0.75);
    over_nodes(
        state, points(lo / size, hi / size),
        make_shape3d_ff(q.qx, q.qy, q.qz,
                        geometry::make_box_geometry(one, one, one, "FF0000", "Box", "", origin(), zero, zero, zero),
                        constant(0.1), constant(0.1), constant(0.1), "FF Shape3D", ""));
}

void node_cube_series(benchmark::State& state) { node_polyhedron(state, 0, 10); }
void node_cube_face_sum(benchmark::State& state) { node_polyhedron(state, 10, 50); }

// The box shape's form factor: the box node times the phase node of its position.
void node_box_shape(benchmark::State& state) {
    const wave_vector q;
    // Box dimensions and widths repeat node_box, and the position repeats node_phase, so this time
    // can be weighed against those two.
    const shape_t box =
        make_box_shape(constant(1), constant(2), constant(3), constant(0.1), constant(0.1), constant(0.1), "FF0000",
                       vertex_t(constant(1), constant(-2), constant(3)), "", "");
    // The form factor is built once as an argument, before timing starts; the loop measures its
    // evaluation alone.
    over_nodes(state, points(0, 5), box.build_form_factor(q.qx, q.qy, q.qz));
}

// An iteration covers 10^6 points, so its time in milliseconds equals the time per point in
// nanoseconds: 20 ms per iteration is 20 ns per point.
BENCHMARK(box)->Unit(benchmark::kMillisecond);
BENCHMARK(sphere)->Unit(benchmark::kMillisecond);
BENCHMARK(cylinder)->Unit(benchmark::kMillisecond);
BENCHMARK(phase)->Unit(benchmark::kMillisecond);
BENCHMARK(cube_series)->Unit(benchmark::kMillisecond);
BENCHMARK(cube_face_sum)->Unit(benchmark::kMillisecond);
BENCHMARK(sphere_mesh_series)->Unit(benchmark::kMillisecond);
BENCHMARK(sphere_mesh_face_sum)->Unit(benchmark::kMillisecond);
BENCHMARK(node_box)->Unit(benchmark::kMillisecond);
BENCHMARK(node_sphere)->Unit(benchmark::kMillisecond);
BENCHMARK(node_cylinder)->Unit(benchmark::kMillisecond);
BENCHMARK(node_phase)->Unit(benchmark::kMillisecond);
BENCHMARK(node_cube_series)->Unit(benchmark::kMillisecond);
BENCHMARK(node_cube_face_sum)->Unit(benchmark::kMillisecond);
BENCHMARK(node_box_shape)->Unit(benchmark::kMillisecond);

}  // namespace
