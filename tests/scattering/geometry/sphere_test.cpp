#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/geometry/geometries.h"
#include "ulvane/scattering/geometry/sphere_h.h"

namespace {

using namespace geometry_test;
using csg_test::signed_volume;
using mesh_vertex_t = ulvane::scattering::csg::vertex_t;
using ulvane::scattering::geometry::append_sphere_vertex;
using ulvane::scattering::geometry::make_sphere_geometry;
using ulvane::scattering::geometry::sphere_h;

const sphere_h<geometry_t>& handler(const geometry_t& g) {
    return dynamic_cast<const sphere_h<geometry_t>&>(*g.getp());
}

geometry_t sphere(double radius, int slices, int stacks, vector_t centre = {}) {
    return make_sphere_geometry(constant(radius), slices, stacks, "FF0000", "Sphere", "",
                                at(centre.x, centre.y, centre.z));
}

// The volume of the tessellation's polyhedron, whose vertices lie on the sphere, in closed
// form: with g = 2π/n, f = π/m and unit radius, each cap triangle spans with the centre a
// tetrahedron of volume sin²f·sin g / 6, and each band cell between polar angles φ0 = j·f and
// φ1 = φ0 + f (centre at φm = φ0 + f/2) the four of volume
//   [sin φm · sin(g/2) · (sin 2φ0 − sin 2φ1 + 2 sin f) + cos φm · sin g · (sin²φ1 − sin²φ0)] / 6,
// the sum of the edge cross products of the cell, taken against its centre.
double inscribed_volume(double r, int n, int m) {
    const double g = 2 * pi / n, f = pi / m;
    double per_slice = 2 * std::sin(f) * std::sin(f) * std::sin(g);
    for (int j = 1; j <= m - 2; ++j) {
        const double p0 = j * f, p1 = p0 + f, pm = p0 + f / 2;
        per_slice += std::sin(pm) * std::sin(g / 2) * (std::sin(2 * p0) - std::sin(2 * p1) + 2 * std::sin(f)) +
                     std::cos(pm) * std::sin(g) * (std::sin(p1) * std::sin(p1) - std::sin(p0) * std::sin(p0));
    }
    return r * r * r * n * per_slice / 6;
}

TEST(sphere_vertex, position_and_unit_normal) {
    std::vector<mesh_vertex_t> vertices;
    append_sphere_vertex(vertices, 1.3, 0.0, 2.0, {1, 2, 3});
    append_sphere_vertex(vertices, pi / 2, pi / 2, 2.0, {1, 2, 3});
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_EQ(vertices[0].pos.x, 1.0);
    EXPECT_EQ(vertices[0].pos.y, 4.0);
    EXPECT_EQ(vertices[0].pos.z, 3.0);
    EXPECT_EQ(vertices[0].normal.x, 0.0);
    EXPECT_EQ(vertices[0].normal.y, 1.0);
    EXPECT_EQ(vertices[0].normal.z, 0.0);
    EXPECT_TRUE(vertices[0].has_normal);
    const double c = 6.123233995736766e-17;  // cos(π/2) in double precision
    EXPECT_EQ(vertices[1].pos.x, 1 + 2 * c);
    EXPECT_EQ(vertices[1].pos.y, 2 + 2 * c);
    EXPECT_EQ(vertices[1].pos.z, 5.0);
    EXPECT_EQ(vertices[1].normal.x, c);
    EXPECT_EQ(vertices[1].normal.y, c);
    EXPECT_EQ(vertices[1].normal.z, 1.0);
}

TEST(sphere_geometry, five_by_five_is_seventy_outward_triangles_in_order) {
    const vector_t centre{1, -2, 0.5};
    const double r = 2;
    const csg_t solid = mesh(sphere(r, 5, 5, centre));
    ASSERT_EQ(solid.polygons.size(), 70u);
    for (std::size_t k = 0; k < solid.polygons.size(); ++k) {
        const polygon_t& p = solid.polygons[k];
        ASSERT_EQ(p.vertices.size(), 3u) << k;
        vector_t mid{};
        for (const auto& v : p.vertices) {
            const vector_t d{(v.pos.x - centre.x) / r, (v.pos.y - centre.y) / r, (v.pos.z - centre.z) / r};
            EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-14) << k;
            expect_near(v.normal, d, 1e-15);
            mid = {mid.x + d.x, mid.y + d.y, mid.z + d.z};
        }
        const vector_t& u = p.plane.normal;
        EXPECT_GT(u.x * mid.x + u.y * mid.y + u.z * mid.z, 0.0) << "polygon " << k << " faces the centre";
    }
    // Caps first (each top triangle starts at the top pole, each bottom one ends at the bottom
    // pole), then the band triangles, each starting at its cell's centre.
    for (std::size_t i = 0; i < 5; ++i) {
        expect_near(solid.polygons[i].vertices[0].pos, {1, 0, 0.5}, 1e-15);
        expect_near(solid.polygons[5 + i].vertices[2].pos, {1, -4, 0.5}, 1e-15);
    }
    const double f = pi / 5;
    const double first_centre_polar = 1.5 * f;  // band j = 1
    EXPECT_NEAR(solid.polygons[10].vertices[0].pos.y, centre.y + r * std::cos(first_centre_polar), 1e-14);
    EXPECT_GT(signed_volume(solid), 0.0);
}

// The polyhedron's vertices lie on the sphere, so it lies inside it. Every edge spans at most
// δ = max(2π/n, π/m) of arc, so every edge chord is at most L = 2r·sin(δ/2), and every point of
// a triangle inscribed in the sphere with edges up to L is at least ρ = √(r² − L²/3) from the
// centre. The surface, winding once about the centre, therefore encloses the ball of radius ρ:
// 4/3·π·ρ³ < V < 4/3·π·r³.
TEST(sphere_geometry, volume_is_the_inscribed_polyhedron_within_the_discretisation_error) {
    for (const auto& [n, m] : {std::pair{5, 5}, std::pair{12, 7}, std::pair{64, 32}}) {
        SCOPED_TRACE(testing::Message() << n << " x " << m);
        const double r = 1.5;
        const double volume = signed_volume(mesh(sphere(r, n, m, {0.3, -0.2, 4})));
        EXPECT_NEAR(volume, inscribed_volume(r, n, m), 1e-13 * volume);
        const double chord = 2 * r * std::sin(std::max(2 * pi / n, pi / m) / 2);
        const double rho = std::sqrt(r * r - chord * chord / 3);
        EXPECT_LT(volume, 4.0 / 3 * pi * r * r * r);
        EXPECT_GT(volume, 4.0 / 3 * pi * rho * rho * rho);
    }
}

// Where the stacks far outnumber the slices (above about 0.64·slices²), band cells are far
// wider than tall, and a cell centre midway in polar angle lies beyond the great circle through
// a sagging edge chord: its triangle would face the centre. Every triangle spans, with the
// sphere's centre, a tetrahedron of positive volume, and the volume lies within the bounds of
// the inscribed polyhedron, whose edges (a cell's diagonals included) span at most 2π/n + π/m.
TEST(sphere_geometry, every_face_faces_outward_when_stacks_far_outnumber_slices) {
    for (const auto& [n, m] : {std::pair{5, 15}, std::pair{6, 22}, std::pair{8, 40}, std::pair{12, 91},
                               std::pair{5, 400}, std::pair{40, 5}}) {
        SCOPED_TRACE(testing::Message() << n << " x " << m);
        const vector_t centre{0.5, -1, 2};
        const double r = 2;
        const csg_t solid = mesh(sphere(r, n, m, centre));
        ASSERT_EQ(solid.polygons.size(), static_cast<std::size_t>(2 * n + 4 * n * (m - 2)));
        std::size_t inward = 0;
        for (const polygon_t& p : solid.polygons) {
            const auto d = [&](std::size_t k) {
                const vector_t& v = p.vertices[k].pos;
                return vector_t{v.x - centre.x, v.y - centre.y, v.z - centre.z};
            };
            const vector_t a = d(0), b = d(1), c = d(2);
            const double six_volume =
                a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x);
            const vector_t& u = p.plane.normal;
            if (!(six_volume > 0) || !(u.x * a.x + u.y * a.y + u.z * a.z > 0)) ++inward;
        }
        EXPECT_EQ(inward, 0u);
        const double volume = signed_volume(solid);
        const double chord = 2 * r * std::sin((2 * pi / n + pi / m) / 2);
        const double rho = std::sqrt(r * r - chord * chord / 3);
        EXPECT_LT(volume, 4.0 / 3 * pi * r * r * r);
        EXPECT_GT(volume, 4.0 / 3 * pi * rho * rho * rho);
    }
}

// Bands whose midway centre faces all four triangles outward keep it, next to bands whose
// centre moves.
TEST(sphere_geometry, bands_that_face_outward_keep_the_midway_centre) {
    const int n = 5, m = 15;
    const csg_t solid = mesh(sphere(1, n, m));
    const double f = pi / m;
    for (int j : {1, 2, 7, 13}) {
        const vector_t& centre = solid.polygons[2 * n + 4 * n * (j - 1)].vertices[0].pos;
        EXPECT_NEAR(centre.y, std::cos((j + 0.5) * f), 1e-15) << j;
    }
}

TEST(sphere_geometry, counts_radius_and_position_are_read_at_each_build) {
    const parameter_t radius = free_parameter(1, "r");
    const parameter_t y = free_parameter(0, "y");
    const geometry_t geometry =
        make_sphere_geometry(radius, 5, 5, "FF0000", "Sphere", "", vertex_t(constant(0), y, constant(0)));
    set_setting(handler(geometry).slices(), 6);
    EXPECT_EQ(mesh(geometry).polygons.size(), 2 * 6 + 4 * 6 * 3u);
    set_setting(handler(geometry).stacks(), 8);
    EXPECT_EQ(mesh(geometry).polygons.size(), 2 * 6 + 4 * 6 * 6u);
    set(radius, 2);
    set(y, 3);
    const extent_t e = extent(mesh(geometry));
    EXPECT_NEAR(e.hi.y, 5.0, 1e-15);
    EXPECT_NEAR(e.lo.y, 1.0, 1e-15);
}

TEST(sphere_geometry, counts_below_five_are_refused) {
    EXPECT_THROW(sphere(1, 4, 5), ulvane::ulvane_exc);
    EXPECT_EQ(error_of([] { sphere(1, 5, 4); }), "Setting Number of stacks: Initial value is out of boundaries");
    const geometry_t geometry = sphere(1, 5, 5);
    EXPECT_THROW(set_setting(handler(geometry).slices(), 4), ulvane::ulvane_exc);
    EXPECT_EQ(mesh(geometry).polygons.size(), 70u);
}

// The counts allow up to 2^31 - 1 each; the mesh, 2n + 4n(m - 2) triangles, is bounded instead
// at 2^20. Each refusal comes before anything of the mesh is made, and the same geometry builds
// once its counts are lowered.
TEST(sphere_geometry, a_mesh_beyond_the_polygon_limit_is_refused_before_it_is_built) {
    struct refused_t {
        int slices, stacks;
        const char* polygons;
    };
    for (const auto& [n, m, polygons] :
         {refused_t{100000000, 15, "5400000000"}, refused_t{4000, 1000, "15976000"}, refused_t{1024, 258, "1050624"},
          refused_t{2147483647, 2147483647, "18446744043644780554"}}) {
        const geometry_t geometry = sphere(1, n, m);
        EXPECT_EQ(error_of([&] { mesh(geometry); }), "sphere mesh refused: \"Number of slices\" " + std::to_string(n) +
                                                         " and \"Number of stacks\" " + std::to_string(m) + " make " +
                                                         polygons + " polygons, more than the limit of 1048576");
        set_setting(handler(geometry).slices(), 12);
        set_setting(handler(geometry).stacks(), 7);
        EXPECT_NEAR(signed_volume(mesh(geometry)), inscribed_volume(1, 12, 7), 1e-14);
    }
}

}  // namespace
