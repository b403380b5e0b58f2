/*
 * Times solid operations on sphere meshes: building a BSP tree, uniting two spheres or a chain of
 * them, orienting polygons and extracting an indexed mesh. Each benchmark makes its input meshes
 * before the timed loop and runs the operation inside it. Polygon counts are published as counters
 * after the loop, so a time can be read against the size of the mesh behind it.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/scattering/csg/solids.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/scattering/csg/bsp_node_t.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/geometry/abc_geometry_i.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace {

using namespace ulvane::scattering::csg;
using csg_test::sphere;

// Building the tree of a convex solid: every polygon is classified against every
// plane before it, so the cost grows with the square of the polygon count.
void bm_build_convex_tree(benchmark::State& state) {
    const int slices = static_cast<int>(state.range(0));
    const csg_t ball = sphere(1.0, slices, slices / 2);
    for (auto _ : state) {
        // The tree is local to the loop body, so its destruction is timed along with its
        // construction.
        bsp_node_t tree(ball.polygons);
        benchmark::DoNotOptimize(&tree);
    }
    state.counters["polygons"] = static_cast<double>(ball.polygons.size());
}
// Doubling the slices also doubles the second division, so the polygons grow about fourfold and a
// quadratic build about sixteenfold.
BENCHMARK(bm_build_convex_tree)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void bm_union_of_two_spheres(benchmark::State& state) {
    const int slices = static_cast<int>(state.range(0));
    const csg_t a = sphere(1.0, slices, slices / 2);
    // The offset is √(0.49 + 0.04 + 0.01) ≈ 0.73 long, between 1.0 − 0.8 and 1.0 + 0.8, so the
    // surfaces cross and neither sphere contains the other.
    const csg_t b = sphere(0.8, slices, slices / 2, {0.7, 0.2, 0.1});
    std::size_t count = 0;
    for (auto _ : state) {
        const csg_t result = a.unite(b);
        count = result.polygons.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["result polygons"] = static_cast<double>(count);
}
BENCHMARK(bm_union_of_two_spheres)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

// The union of a chain of overlapping spheres (radius 0.5, 12 x 10, centres 0.8 apart on the
// x axis), one sphere at a time: each union meets only the last sphere of the accumulated mesh.
void bm_union_chain_of_spheres(benchmark::State& state) {
    using ulvane::core::parameter_t;
    const int count = static_cast<int>(state.range(0));
    std::vector<csg_t> balls;
    for (int k = 0; k < count; ++k) {
        const ulvane::scattering::vertex_t centre(parameter_t::make_from_value(0.8 * k),
                                                  parameter_t::make_from_value(0), parameter_t::make_from_value(0));
        balls.push_back(ulvane::scattering::geometry::make_sphere_geometry(parameter_t::make_from_value(0.5), 12, 10,
                                                                           "FF0000", "Sphere", "", centre)
                            .getp()
                            ->build_mesh());
    }
    std::size_t result = 0;
    for (auto _ : state) {
        // Each pass overwrites chain, so it must restart from a copy of the first sphere; the
        // inner loop then begins at 1. For 40 spheres that makes 39 unions.
        csg_t chain = balls.front();
        for (std::size_t k = 1; k < balls.size(); ++k) chain = chain.unite(balls[k]);
        result = chain.polygons.size();
        benchmark::DoNotOptimize(chain.polygons.data());
    }
    state.counters["input polygons"] = static_cast<double>(balls.size() * balls.front().polygons.size());
    state.counters["result polygons"] = static_cast<double>(result);
}
BENCHMARK(bm_union_chain_of_spheres)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

void bm_orient_union_of_two_spheres(benchmark::State& state) {
    const int slices = static_cast<int>(state.range(0));
    const csg_t joined = sphere(1.0, slices, slices / 2).unite(sphere(0.8, slices, slices / 2, {0.7, 0.2, 0.1}));
    for (auto _ : state) {
        // Orienting changes the mesh in place. Without a new copy, later iterations would time a
        // mesh that is already oriented; the price is that the copy is timed too.
        csg_t copy = joined;
        copy.orient_polygons_outward();
        benchmark::DoNotOptimize(copy.polygons.data());
    }
    state.counters["polygons"] = static_cast<double>(joined.polygons.size());
}
BENCHMARK(bm_orient_union_of_two_spheres)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void bm_indexed_mesh(benchmark::State& state) {
    const csg_t ball = sphere(1.0, 128, 64);
    // The output containers outlive the iterations, so each call after the first is handed the
    // ones the previous call used.
    std::vector<vector_t> vertices, normals;
    std::vector<std::vector<std::size_t>> faces;
    for (auto _ : state) benchmark::DoNotOptimize(ball.build_indexed_mesh(vertices, faces, normals));
    state.counters["polygons"] = static_cast<double>(ball.polygons.size());
}
BENCHMARK(bm_indexed_mesh)->Unit(benchmark::kMillisecond);

}  // namespace
