#include <benchmark/benchmark.h>

#include <vector>

#include "tests/scattering/csg/solids.h"
#include "ulvane/scattering/csg/bsp_node_t.h"
#include "ulvane/scattering/csg/csg_t.h"

namespace {

using namespace ulvane::scattering::csg;
using csg_test::sphere;

// Building the tree of a convex solid: every polygon is classified against every
// plane before it, so the cost grows with the square of the polygon count.
void bm_build_convex_tree(benchmark::State& state) {
    const int slices = static_cast<int>(state.range(0));
    const csg_t ball = sphere(1.0, slices, slices / 2);
    for (auto _ : state) {
        bsp_node_t tree(ball.polygons);
        benchmark::DoNotOptimize(&tree);
    }
    state.counters["polygons"] = static_cast<double>(ball.polygons.size());
}
BENCHMARK(bm_build_convex_tree)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void bm_union_of_two_spheres(benchmark::State& state) {
    const int slices = static_cast<int>(state.range(0));
    const csg_t a = sphere(1.0, slices, slices / 2);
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

void bm_orient_union_of_two_spheres(benchmark::State& state) {
    const int slices = static_cast<int>(state.range(0));
    const csg_t joined = sphere(1.0, slices, slices / 2).unite(sphere(0.8, slices, slices / 2, {0.7, 0.2, 0.1}));
    for (auto _ : state) {
        csg_t copy = joined;
        copy.orient_polygons_outward();
        benchmark::DoNotOptimize(copy.polygons.data());
    }
    state.counters["polygons"] = static_cast<double>(joined.polygons.size());
}
BENCHMARK(bm_orient_union_of_two_spheres)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void bm_indexed_mesh(benchmark::State& state) {
    const csg_t ball = sphere(1.0, 128, 64);
    std::vector<vector_t> vertices, normals;
    std::vector<std::vector<std::size_t>> faces;
    for (auto _ : state) benchmark::DoNotOptimize(ball.build_indexed_mesh(vertices, faces, normals));
    state.counters["polygons"] = static_cast<double>(ball.polygons.size());
}
BENCHMARK(bm_indexed_mesh)->Unit(benchmark::kMillisecond);

}  // namespace
