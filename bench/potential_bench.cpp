// The box, sphere and cylinder potentials over 10^6 q-points: through the functor engine at one
// thread and at all cores, against a hand-written loop of the box's formula (the box form factor
// with its Gaussian factors, the phase of the shape at the origin, 16π · SLD and the phase sum of
// one position), and that loop split over plain std::threads as the machine's ceiling. The box at
// the origin and at one position off it, on one thread, beside the same formula fused by hand into
// one loop at each instruction set (potential_reference_loop.h).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <thread>
#include <vector>

#include "bench/bench_entities.h"
#include "potential_reference_loop.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/potential/potential_builders.h"

namespace {

using ulvane::core::array_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using cplx = std::complex<double>;

constexpr std::size_t points = 1'000'000;
constexpr double wx = 10, wy = 20, wz = 30;
constexpr cplx sld{2.07e-6, 2.4e-8};

using bench::free_parameter;

// qx, qy, qz of each point, one point after the other, in (-0.5, 0.5).
const array_t<double>& coordinates() {
    static const array_t<double> q = [] {
        array_t<double> values(3 * points);
        for (std::size_t i = 0; i < 3 * points; ++i) values[i] = 0.5 * std::sin(0.618 * static_cast<double>(i));
        return values;
    }();
    return q;
}

enum shape_kind { box, sphere, cylinder };

// The one position of the table's second column.
constexpr std::array<double, 3> off_origin{50, -30, 20};

ulvane::scattering::potential::cplx_functor_t potential(shape_kind shape, int threads,
                                                        std::array<double, 3> position = {0, 0, 0}) {
    using namespace ulvane::scattering;
    const auto material = material_t::make_from_handler(std::make_unique<material::amorphous_material_h<material_t>>(
        free_parameter(sld.real()), free_parameter(sld.imag()), parameter_t::make_from_value(0.0), false));
    const std::vector<vertex_t> origin{
        {free_parameter(position[0]), free_parameter(position[1]), free_parameter(position[2])}};
    const variable_t qx("qx"), qy("qy"), qz("qz");
    const auto f0 = [] { return free_parameter(0); };
    auto f =
        shape == box
            ? potential::make_box_potential(qx, qy, qz, material, source_t(), free_parameter(wx), free_parameter(wy),
                                            free_parameter(wz), f0(), f0(), f0(), origin, "Box", "")
        : shape == sphere ? potential::make_sphere_potential(qx, qy, qz, material, source_t(), free_parameter(10), f0(),
                                                             origin, "Sphere", "")
                          : potential::make_cylinder_potential(qx, qy, qz, material, source_t(), free_parameter(10),
                                                               free_parameter(30), f0(), f0(), origin, "Cylinder", "");
    f.getp()->set_num_threads(threads);
    return f;
}

void potential_functor(benchmark::State& state) {
    auto f = potential(static_cast<shape_kind>(state.range(0)), static_cast<int>(state.range(1)));
    array_t<cplx> out(points);
    for (auto _ : state) {
        f.getp()->evaluate_array(coordinates(), out, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}

double sinc(double t) { return std::abs(t) <= 0x1p-52 ? 1.0 : std::sin(t) / t; }
double smear(double q, double s) { return std::exp(-q * q * s * s / 2); }

// The hand-written formula over points [first, last).
void hand_chunk(const double* q, cplx* out, std::size_t first, std::size_t last) {
    const double sw = 0, x = 0, y = 0, z = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double qx = q[3 * i], qy = q[3 * i + 1], qz = q[3 * i + 2];
        const double f = wx * wy * wz * sinc(qx * wx / 2) * sinc(qy * wy / 2) * sinc(qz * wz / 2) * smear(qx, sw) *
                         smear(qy, sw) * smear(qz, sw);
        const double shape_angle = -((x * qx + y * qy) + z * qz);
        const cplx ff = f * cplx(std::cos(shape_angle), std::sin(shape_angle));
        const cplx phase = std::polar(1.0, -qx * x) * std::polar(1.0, -qy * y) * std::polar(1.0, -qz * z);
        out[i] = 50.26548245743669 * sld * ff * phase;
    }
}

void hand_loop(benchmark::State& state) {
    const double* q = coordinates().data();
    array_t<cplx> out(points);
    for (auto _ : state) {
        hand_chunk(q, out.data(), 0, points);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}

// The machine's own ceiling: the hand-written loop in one contiguous chunk per std::thread,
// started afresh each iteration.
void hand_threads(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    const double* q = coordinates().data();
    array_t<cplx> out(points);
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < threads; ++t)
            workers.emplace_back(hand_chunk, q, out.data(), points * t / threads, points * (t + 1) / threads);
        for (auto& worker : workers) worker.join();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}

// The library's box at the origin (0) or at the position off it (1), on one thread.
void box_potential(benchmark::State& state) {
    auto f = potential(box, 1, state.range(0) ? off_origin : std::array<double, 3>{0, 0, 0});
    array_t<cplx> out(points);
    for (auto _ : state) {
        f.getp()->evaluate_array(coordinates(), out, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}

// The C library's functions one point at a time, in the reference loop.
struct libm_lanes {
    using vector = double;
    static constexpr std::size_t width = 1;
    static double load_every_third(const double* p) { return *p; }
    static double broadcast(double v) { return v; }
    static double abs(double v) { return std::abs(v); }
    static bool less(double a, double b) { return a < b; }
    static double select(bool m, double a, double b) { return m ? a : b; }
    static double sin(double t) { return std::sin(t); }
    static double exp(double t) { return std::exp(t); }
    struct sine_cosine {
        double x, y;
    };
    static sine_cosine sincos(double t) { return {std::sin(t), std::cos(t)}; }
    static void store_complex(cplx* out, double re, double im) { *out = {re, im}; }
};

void box_libm(const potential_reference::box_t& b, std::size_t n, const double* q, cplx* out) {
    potential_reference::box_loop<libm_lanes>(b, n, q, out);
}

bool has_avx512f() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

bool has_avx2_fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// The reference loop `loop` over the box at the origin (0) or at the position off it (1).
template <void (*Loop)(const potential_reference::box_t&, std::size_t, const double*, cplx*)>
void box_reference(benchmark::State& state) {
    const std::array<double, 3> r = state.range(0) ? off_origin : std::array<double, 3>{0, 0, 0};
    const potential_reference::box_t b{wx, wy, wz, r[0], r[1], r[2], sld};
    const double* q = coordinates().data();
    array_t<cplx> out(points);
    for (auto _ : state) {
        Loop(b, points, q, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}

// The references are registered where the processor runs them.
const bool references_registered = [] {
    const auto add = [](const char* name, auto* function) {
        benchmark::RegisterBenchmark(name, function)
            ->ArgName("position")
            ->Arg(0)
            ->Arg(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    if (has_avx512f()) add("box_reference_sleef_avx512", &box_reference<&potential_reference::box_avx512>);
    if (has_avx2_fma()) add("box_reference_sleef_avx2", &box_reference<&potential_reference::box_avx2>);
    add("box_reference_libm", &box_reference<&box_libm>);
    return true;
}();

BENCHMARK(box_potential)->ArgName("position")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Shape 0 box, 1 sphere, 2 cylinder; "Number of Threads" 0 is all cores.
BENCHMARK(potential_functor)
    ->ArgNames({"shape", "threads"})
    ->ArgsProduct({{box, sphere, cylinder}, {1, 2, 4, 8, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(hand_loop)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(hand_threads)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
