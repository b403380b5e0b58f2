#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/geometry/geometries.h"
#include "ulvane/scattering/csg/polyhedron_mesh.h"
#include "ulvane/scattering/ff/shape3d_ff_cache_t.h"

namespace {

using namespace geometry_test;
using ulvane::scattering::csg::make_polyhedron_mesh;
using ulvane::scattering::ff::shape3d_ff_cache_t;
using cplx = std::complex<double>;
using cplx_l = std::complex<long double>;

constexpr double eps = std::numeric_limits<double>::epsilon();

long double sinc_l(long double t) { return t == 0 ? 1.0L : std::sin(t) / t; }

cplx_l phase_l(const vector_t& q, const vector_t& r) {
    return std::polar(1.0L, -(static_cast<long double>(q.x) * r.x + static_cast<long double>(q.y) * r.y +
                              static_cast<long double>(q.z) * r.z));
}

// The box of widths w centred on c: the product over the axes of w sinc(q w / 2) exp(−i q c).
cplx_l box_exact(const vector_t& q, const vector_t& w, const vector_t& c) {
    const auto axis = [](long double qk, long double wk) { return wk * sinc_l(qk * wk / 2); };
    return axis(q.x, w.x) * axis(q.y, w.y) * axis(q.z, w.z) * phase_l(q, c);
}

// 20-point Gauss-Legendre nodes and weights on [−1, 1], by Newton's method on P20.
struct gauss_legendre_t {
    static constexpr int n = 20;
    std::array<long double, n> x{};
    std::array<long double, n> w{};

    gauss_legendre_t() {
        for (int i = 0; i < n; ++i) {
            long double z = std::cos(std::numbers::pi_v<long double> * (i + 0.75L) / (n + 0.5L));
            long double dp = 0;
            for (int iteration = 0; iteration < 100; ++iteration) {
                long double p0 = 1;
                long double p1 = z;
                for (int k = 2; k <= n; ++k) {
                    const long double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                dp = n * (z * p1 - p0) / (z * z - 1);
                const long double step = p1 / dp;
                z -= step;
                if (std::abs(step) < 1e-19L) break;
            }
            x[i] = z;
            w[i] = 2 / ((1 - z * z) * dp * dp);
        }
    }

    // ∫ f over [a, b] in `panels` equal panels.
    template <class F>
    cplx_l integrate(F&& f, long double a, long double b, int panels) const {
        cplx_l sum = 0;
        const long double half = (b - a) / panels / 2;
        for (int p = 0; p < panels; ++p) {
            const long double mid = a + (2 * p + 1) * half;
            for (int i = 0; i < n; ++i) sum += w[i] * half * f(mid + half * x[i]);
        }
        return sum;
    }
};

const gauss_legendre_t& gauss_legendre() {
    static const gauss_legendre_t rule;
    return rule;
}

// The frustum of make_pyramid_geometry centred on c: the rectangle wx(z) × wy(z) at height z,
// its widths linear in z, integrated over z as the box of one layer.
cplx_l frustum_exact(const vector_t& q, double wx_bot, double wx_top, double wy_bot, double wy_top, double height,
                     const vector_t& c) {
    const auto layer = [&](long double z) {
        const long double t = z / height + 0.5L;
        const long double wx = wx_bot + (wx_top - wx_bot) * t;
        const long double wy = wy_bot + (wy_top - wy_bot) * t;
        return wx * wy * sinc_l(q.x * wx / 2) * sinc_l(q.y * wy / 2) * std::polar(1.0L, -q.z * z);
    };
    return gauss_legendre().integrate(layer, -height / 2.0L, height / 2.0L, 32) * phase_l(q, c);
}

struct solid_t {
    std::string name;
    geometry_t geometry;
    std::function<cplx_l(const vector_t&)> exact;
};

solid_t box_solid(std::string name, vector_t w, vector_t c) {
    return {std::move(name), box(w.x, w.y, w.z, c), [w, c](const vector_t& q) { return box_exact(q, w, c); }};
}

solid_t frustum_solid(std::string name, double wx_bot, double wx_top, double wy_bot, double wy_top, double height,
                      vector_t c) {
    geometry_t geometry = ulvane::scattering::geometry::make_pyramid_geometry(
        constant(wx_bot), constant(wx_top), constant(wy_bot), constant(wy_top), constant(height), "FF0000", "Pyramid",
        "", at(c.x, c.y, c.z), constant(0), constant(0), constant(0));
    return {std::move(name), std::move(geometry),
            [=](const vector_t& q) { return frustum_exact(q, wx_bot, wx_top, wy_bot, wy_top, height, c); }};
}

std::vector<solid_t> solids() {
    return {box_solid("centred cube", {1, 1, 1}, {0, 0, 0}),
            box_solid("off-origin box", {1, 2, 3}, {0.5, -1, 2}),
            box_solid("distant cube", {1, 1, 1}, {3, 0, 0}),
            frustum_solid("centred frustum", 2, 1, 3, 0.5, 2, {0, 0, 0}),
            frustum_solid("off-origin frustum", 2, 1, 1.5, 0.5, 1.5, {0.5, -0.25, 1}),
            frustum_solid("pyramid", 2, 0, 2, 0, 3, {0, 0, 0.5})};
}

shape3d_ff_cache_t cache_of(const csg_t& solid) {
    shape3d_ff_cache_t cache;
    cache.rebuild_mesh(solid);
    return cache;
}

shape3d_ff_cache_t cache_of(const geometry_t& geometry) { return cache_of(mesh(geometry)); }

vector_t along(vector_t direction, double length) {
    const double norm = std::sqrt(dot(direction, direction));
    return direction * (length / norm);
}

// Axes and face normals (denominators of the face sum vanish), face diagonals (edges
// perpendicular to q), a direction close to an axis (small faces) and skew ones.
const std::vector<vector_t> directions{{1, 0, 0},  {0, 0, 1},        {0, 1, 0},    {1, 1, 0},   {1, 1, 1},
                                       {1, -2, 3}, {0.3, -0.5, 0.8}, {1e-3, 0, 1}, {0, 0.5, 1}, {-0.7, 0.2, -0.1}};

// |q|·size in every regime: the series well inside, the switch at 10 from both sides, the
// face sum beyond.
const std::vector<double> reaches{1e-3, 0.5, 3, 10 * (1 - 1e-9), 10 * (1 + 1e-9), 17, 45};

double error_over_volume(const cplx& actual, const cplx_l& expected, double volume) {
    return static_cast<double>(std::abs(cplx_l(actual.real(), actual.imag()) - expected)) / volume;
}

TEST(shape3d_ff, unit_cube_values) {
    const shape3d_ff_cache_t cube = cache_of(box(1, 1, 1));
    EXPECT_NEAR(cube.size(), std::sqrt(3.0) / 2, eps);
    // The indexed mesh reads coordinates back from 10-decimal keys offset by 1.23456789, so
    // −0.5 comes back as −0.49999999999999989 and the volume is 1 to rounding.
    EXPECT_EQ(cube.evaluate(0, 0, 0, 0, 0, 0), cplx(cube.volume(), 0));
    EXPECT_EQ(cube.evaluate(5e-16, 0, 0, 1e20, 0, 0), cplx(cube.volume(), 0));  // undamped below 1e-15
    EXPECT_NEAR(cube.volume(), 1.0, 2 * eps);
    const cplx series = cube.evaluate(0.3, 0.2, 0.1, 0, 0, 0);
    EXPECT_NEAR(series.real(), 0.99418026018, 1e-11);
    EXPECT_LT(error_over_volume(series, sinc_l(0.15L) * sinc_l(0.1L) * sinc_l(0.05L), 1), 4 * eps);
    const cplx face_sum = cube.evaluate(0, 0, 12, 0, 0, 0);
    EXPECT_NEAR(face_sum.real(), -0.0465692497, 1e-10);
    EXPECT_LT(error_over_volume(face_sum, sinc_l(6), 1), 16 * eps);
    EXPECT_LT(error_over_volume(cube.evaluate(12, 3, 1, 0, 0, 0), sinc_l(6) * sinc_l(1.5L) * sinc_l(0.5L), 1),
              16 * eps);
}

TEST(shape3d_ff, gauss_legendre_reference_integrates_oscillations) {
    const long double k = 30;
    const cplx_l integral =
        gauss_legendre().integrate([k](long double z) { return std::polar(1.0L, k * z); }, 0, 2, 32);
    const cplx_l exact = (std::polar(1.0L, 2 * k) - 1.0L) / cplx_l(0, k);
    EXPECT_LT(std::abs(integral - exact), 1e-17L);
}

// Every regime of every solid against the closed form or the integrated cross-sections.
TEST(shape3d_ff, equals_the_exact_form_factor_in_every_regime) {
    for (const solid_t& solid : solids()) {
        const shape3d_ff_cache_t cache = cache_of(solid.geometry);
        const double volume = static_cast<double>(solid.exact({0, 0, 0}).real());
        EXPECT_NEAR(cache.volume(), volume, 1e-14 * volume) << solid.name;
        for (const vector_t& direction : directions) {
            for (const double reach : reaches) {
                const vector_t q = along(direction, reach / cache.size());
                const double error = error_over_volume(cache.evaluate(q.x, q.y, q.z, 0, 0, 0), solid.exact(q), volume);
                EXPECT_LT(error, 1e-10) << solid.name << " at q = (" << q.x << ", " << q.y << ", " << q.z << ")";
            }
        }
    }
}

// Each kernel holds on the other side of the switch too, so the switch is continuous.
TEST(shape3d_ff, both_kernels_hold_on_both_sides_of_the_switch) {
    for (const solid_t& solid : solids()) {
        const shape3d_ff_cache_t cache = cache_of(solid.geometry);
        const double volume = cache.volume();
        for (const vector_t& direction : directions) {
            for (const double reach : {9.0, 10 * (1 - 1e-9), 10 * (1 + 1e-9), 11.0}) {
                const vector_t q = along(direction, reach / cache.size());
                const cplx_l exact = solid.exact(q);
                const std::string where = solid.name + " at |q| size " + std::to_string(reach);
                EXPECT_LT(error_over_volume(cache.evaluate_series(q, volume), exact, volume), 1e-10) << where;
                EXPECT_LT(error_over_volume(cache.evaluate_face_sum(q, std::sqrt(dot(q, q))), exact, volume), 1e-10)
                    << where;
            }
        }
    }
}

// Faces with |q∥|·size just below 0.1 take the face series, just above the edge sum; both
// agree with the exact value to rounding. The leading plane-wave term alone is off by up to
// |q∥| times the face's distance from the origin: some 5% of F for the distant cube here.
TEST(shape3d_ff, small_face_branch_agrees_with_the_edge_sum_at_its_threshold) {
    for (const solid_t& solid :
         {box_solid("distant cube", {1, 1, 1}, {3, 0, 0}), box_solid("centred cube", {1, 1, 1}, {0, 0, 0}),
          frustum_solid("off-origin frustum", 2, 1, 1.5, 0.5, 1.5, {0.5, -0.25, 1})}) {
        const shape3d_ff_cache_t cache = cache_of(solid.geometry);
        const double volume = cache.volume();
        // The largest vertex distance of the top face, whose normal is +z for all three.
        double top_size = 0;
        for (std::size_t i = 0; i < cache.faces().size(); ++i) {
            if (cache.normals()[i].z > 0.999) top_size = cache.face_sizes()[i];
        }
        ASSERT_GT(top_size, 0) << solid.name;
        const double qz = 12 / cache.size();
        for (const double side : {0.5, 1 - 1e-6, 1 + 1e-6, 2.0}) {
            for (const vector_t& in_plane : {vector_t{1, 0, 0}, vector_t{0.6, -0.8, 0}}) {
                const vector_t q = along(in_plane, side * 0.1 / top_size) + vector_t{0, 0, qz};
                const double error = error_over_volume(cache.evaluate(q.x, q.y, q.z, 0, 0, 0), solid.exact(q), volume);
                EXPECT_LT(error, 1e-12) << solid.name << " at g s / 0.1 = " << side;
            }
        }
    }
}

// F crosses zero inside the series' range; the series' stop test, relative to the volume,
// still ends it, and the result is 0 to rounding of the volume.
TEST(shape3d_ff, series_at_a_zero_of_the_form_factor) {
    const shape3d_ff_cache_t cube = cache_of(box(1, 1, 1));
    const double two_pi = 2 * std::numbers::pi;
    ASSERT_LT(two_pi * cube.size(), 10);
    EXPECT_LT(std::abs(cube.evaluate(two_pi, 0, 0, 0, 0, 0)), 1e-14);
    EXPECT_LT(std::abs(cube.evaluate(0, two_pi, two_pi / 3, 0, 0, 0)), 1e-14);
}

// The 2 × 2 × 2 frustum between z = 0 and z = 2 is a box centred on (0, 0, 1).
TEST(shape3d_ff, straight_pyramid_is_a_shifted_box) {
    const shape3d_ff_cache_t pyramid = cache_of(ulvane::scattering::geometry::make_pyramid_geometry(
        constant(2), constant(2), constant(2), constant(2), constant(2), "FF0000", "Pyramid", "", at(0, 0, 1),
        constant(0), constant(0), constant(0)));
    for (const vector_t& q : {vector_t{0.3, 0.2, 0.1}, vector_t{1, 2, 3}, vector_t{0, 0, 5}, vector_t{4, 0.01, 0},
                              vector_t{-7, 2.5, 11}, vector_t{0, 0, 4.08}, vector_t{0, 0, 4.09}}) {
        const cplx_l expected =
            8 * sinc_l(q.x) * sinc_l(q.y) * sinc_l(q.z) * std::polar(1.0L, -static_cast<long double>(q.z));
        EXPECT_LT(error_over_volume(pyramid.evaluate(q.x, q.y, q.z, 0, 0, 0), expected, 8), 1e-13)
            << q.x << " " << q.y << " " << q.z;
    }
}

TEST(shape3d_ff, scattering_widths_damp_each_component) {
    const shape3d_ff_cache_t cube = cache_of(box(1, 1, 1, {0.25, 0, 0}));
    for (const vector_t& q : {vector_t{0.3, 0.2, 0.1}, vector_t{12, 3, 1}}) {
        const cplx plain = cube.evaluate(q.x, q.y, q.z, 0, 0, 0);
        const cplx damped = cube.evaluate(q.x, q.y, q.z, 1, 0.5, 2);
        const double g = std::exp(-q.x * q.x / 2) * std::exp(-q.y * q.y * 0.25 / 2) * std::exp(-q.z * q.z * 4 / 2);
        EXPECT_NEAR(damped.real(), plain.real() * g, 4 * eps * std::abs(plain));
        EXPECT_NEAR(damped.imag(), plain.imag() * g, 4 * eps * std::abs(plain));
    }
}

// The cube [0, 1]³ wound inward on every face: the rebuild turns it outward.
TEST(shape3d_ff, rebuild_orients_and_indexes_the_mesh) {
    const std::vector<vector_t> corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                        {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::vector<std::vector<std::size_t>> inward{{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                                       {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    const shape3d_ff_cache_t cube = cache_of(make_polyhedron_mesh(corners, inward, {}));
    ASSERT_EQ(cube.faces().size(), 6u);
    ASSERT_EQ(cube.normals().size(), 6u);
    ASSERT_EQ(cube.face_sizes().size(), 6u);
    EXPECT_EQ(cube.vertices().size(), 8u);
    EXPECT_DOUBLE_EQ(cube.size(), std::sqrt(3.0));
    for (std::size_t i = 0; i < 6; ++i) {
        double largest = 0;
        for (std::size_t index : cube.faces()[i]) largest = std::max(largest, length(cube.vertices()[index]));
        EXPECT_EQ(cube.face_sizes()[i], largest);
    }
    for (const vector_t& q : {vector_t{0.4, -1, 2}, vector_t{9, 4, -3}}) {
        const cplx_l exact = box_exact(q, {1, 1, 1}, {0.5, 0.5, 0.5});
        EXPECT_LT(error_over_volume(cube.evaluate(q.x, q.y, q.z, 0, 0, 0), exact, 1), 1e-13);
    }
}

// ∫ exp(−i q·r) d³r over the tetrahedron v0 v1 v2 v3 by the Hermite-Genocchi formula: 6V times
// the divided difference of −i exp(−i x) at a_j = q·v_j (all distinct), V signed by the winding.
cplx_l tetrahedron_exact(const vector_t& q, const std::array<vector_t, 4>& v) {
    const vector_t b = v[1] - v[0], c = v[2] - v[0], d = v[3] - v[0];
    const long double six_volume = static_cast<long double>(b.x) * (c.y * d.z - c.z * d.y) +
                                   static_cast<long double>(b.y) * (c.z * d.x - c.x * d.z) +
                                   static_cast<long double>(b.z) * (c.x * d.y - c.y * d.x);
    std::array<long double, 4> a{};
    for (int j = 0; j < 4; ++j)
        a[j] = static_cast<long double>(q.x) * v[j].x + static_cast<long double>(q.y) * v[j].y +
               static_cast<long double>(q.z) * v[j].z;
    cplx_l sum = 0;
    for (int j = 0; j < 4; ++j) {
        long double product = 1;
        for (int k = 0; k < 4; ++k)
            if (k != j) product *= a[j] - a[k];
        sum += cplx_l(0, -1) * std::polar(1.0L, -a[j]) / product;
    }
    return six_volume * sum;
}

// A regular octahedron turned about all three axes and placed far from the origin, so that
// its stored vertices are rounded off its exact planes. Its form factor must match the exact
// transform of the mesh as stored, summed over the tetrahedra from its centre to its faces.
TEST(shape3d_ff, rotated_placed_mesh_matches_its_exact_transform) {
    const auto turn = [](double angle, int axis, const vector_t& p) {
        const double c = std::cos(angle), s = std::sin(angle);
        if (axis == 0) return vector_t{p.x, c * p.y - s * p.z, s * p.y + c * p.z};
        if (axis == 1) return vector_t{c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
        return vector_t{c * p.x - s * p.y, s * p.x + c * p.y, p.z};
    };
    const vector_t centre{20, -10, 5};
    std::vector<vector_t> corners{{1.5, 0, 0}, {-1.5, 0, 0}, {0, 1.5, 0}, {0, -1.5, 0}, {0, 0, 1.5}, {0, 0, -1.5}};
    for (vector_t& p : corners) p = turn(0.7, 2, turn(-1.1, 1, turn(0.4, 0, p))) + centre;
    const std::vector<std::vector<std::size_t>> faces{{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                                      {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    const shape3d_ff_cache_t cache = cache_of(make_polyhedron_mesh(corners, faces, {}));
    ASSERT_EQ(cache.faces().size(), 8u);
    // The stored vertices, placed back: the vertices are held relative to the cache's origin.
    std::vector<vector_t> stored;
    for (const vector_t& p : cache.vertices()) stored.push_back(p + cache.origin());
    vector_t middle;
    for (const vector_t& p : stored) middle = middle + p / 6.0;
    const double volume = 4 * 1.5 * 1.5 * 1.5 / 3;
    EXPECT_NEAR(cache.volume(), volume, 1e-9 * volume);
    for (const vector_t& direction : {vector_t{1, -2, 3}, vector_t{0.3, -0.5, 0.8}, vector_t{-0.7, 0.2, -0.1}}) {
        for (const double reach : {3.0, 17.0, 45.0}) {
            const vector_t q = along(direction, reach / cache.size());
            cplx_l exact = 0;
            for (const std::vector<std::size_t>& face : cache.faces())
                exact += tetrahedron_exact(q, {middle, stored[face[0]], stored[face[1]], stored[face[2]]});
            EXPECT_LT(error_over_volume(cache.evaluate(q.x, q.y, q.z, 0, 0, 0), exact, volume), 1e-12)
                << "|q| size " << reach << " along (" << direction.x << ", " << direction.y << ", " << direction.z
                << ")";
        }
    }
}

// The unit box less a ball, moved along a direction that is no axis, is the same solid wherever
// it lies: its surface stays closed, its volume (the box's 1 less the ball's own) and |F(q)| (the
// move adds a phase only) stay those of the solid at the origin. At 1e4 it lies at
// (6000, −4800, 6400).
TEST(shape3d_ff, a_moved_solid_keeps_its_volume_and_form_factor) {
    const double volume = 1 - csg_test::signed_volume(csg_test::sphere(0.4, 12, 8));
    const auto solid_at = [](double distance) {
        return csg_test::box_less_ball(distance * vector_t{0.6, -0.48, 0.64});
    };
    const shape3d_ff_cache_t at_origin = cache_of(solid_at(0));
    const std::vector<vector_t> qs{{0.3, 0.1, 0.2}, {1, 2, 3}, {-4, 0.5, 7}, {12, -3, 1}};
    for (const double distance : {0.0, 1e2, 1e3, 1e4, 1e5, 1e6}) {
        SCOPED_TRACE(distance);
        const csg_t solid = solid_at(distance);
        EXPECT_EQ(csg_test::open_edges(solid), 0u);
        const shape3d_ff_cache_t cache = cache_of(solid);
        EXPECT_NEAR(cache.evaluate(0, 0, 0, 0, 0, 0).real(), volume, 1e-9 * volume);
        for (const vector_t& q : qs) {
            const double expected = std::abs(at_origin.evaluate(q.x, q.y, q.z, 0, 0, 0));
            EXPECT_NEAR(std::abs(cache.evaluate(q.x, q.y, q.z, 0, 0, 0)), expected, 1e-9 * expected)
                << "q = (" << q.x << ", " << q.y << ", " << q.z << ")";
        }
    }
}

TEST(shape3d_ff, empty_mesh_gives_zero) {
    const shape3d_ff_cache_t empty = cache_of(csg_t{});
    EXPECT_EQ(empty.size(), 0.0);
    EXPECT_EQ(empty.volume(), 0.0);
    EXPECT_EQ(empty.evaluate(0, 0, 0, 0, 0, 0), cplx(0, 0));
    EXPECT_EQ(empty.evaluate(1, 2, 300, 0, 0, 0), cplx(0, 0));
}

// A rebuild replaces everything of the previous mesh.
TEST(shape3d_ff, rebuild_replaces_the_cache) {
    shape3d_ff_cache_t cache = cache_of(box(1, 1, 1));
    cache.rebuild_mesh(mesh(box(2, 1, 1, {1, 0, 0})));
    EXPECT_EQ(cache.faces().size(), 6u);
    EXPECT_DOUBLE_EQ(cache.size(), std::sqrt(4.0 + 0.25 + 0.25));
    EXPECT_NEAR(cache.volume(), 2.0, 1e-15);
    const vector_t q{0.7, 0.1, -0.2};
    EXPECT_LT(error_over_volume(cache.evaluate(q.x, q.y, q.z, 0, 0, 0), box_exact(q, {2, 1, 1}, {1, 0, 0}), 2), 1e-14);
}

}  // namespace
