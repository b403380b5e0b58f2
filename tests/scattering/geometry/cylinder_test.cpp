/*
 * Checks the mesh of a cylinder approximated by a prism over a regular polygon. Polygon order and
 * normals are checked on a small mesh, volumes against the closed formula of the prism, and
 * position and axis by where the cap centres land. Further tests change parameters between builds
 * of one geometry and try slice counts on both sides of the polygon limit.
 */
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "scattering/geometry/geometries.h"
#include "ulvane/scattering/geometry/cylinder_h.h"

namespace {

using namespace geometry_test;
using csg_test::expect_bounds;
using csg_test::signed_volume;
using ulvane::scattering::geometry::cylinder_h;
using ulvane::scattering::geometry::make_cylinder_geometry;

// Position and angles default to zero, which leaves the cylinder upright and centred on the
// origin. The angles are in degrees.
geometry_t cylinder(double radius, double height, int slices, vector_t position = {}, vector_t angles = {}) {
    return make_cylinder_geometry(constant(radius), constant(height), slices, "FF0000", "Cylinder", "",
                                  at(position.x, position.y, position.z), constant(angles.x), constant(angles.y),
                                  constant(angles.z));
}

// Inside the prism over the regular n-gon inscribed in the circle of radius r (a vertex at
// angle 0), |z| < h/2.
bool in_prism(const vector_t& p, double r, double h, int n) {
    // Points on a cap count as outside, as do points on a side below.
    if (std::abs(p.z) >= h / 2) return false;
    for (int k = 0; k < n; ++k) {
        // The direction of the middle of side k, halfway between the vertices at k and k + 1
        // steps, which is also that side's outward normal.
        const double mid = (k + 0.5) * 2 * pi / n;
        // The projection on that normal is compared with the distance from the axis to a side, r *
        // cos(pi / n). For r = 2 and n = 5 that is about 1.618, less than the radius because the
        // sides cut across the circle.
        if (p.x * std::cos(mid) + p.y * std::sin(mid) >= r * std::cos(pi / n)) return false;
    }
    return true;
}

TEST(cylinder_geometry, five_slices_are_fifteen_outward_polygons_bottom_side_top) {
    const double r = 2, h = 3;
    const csg_t solid = mesh(cylinder(r, h, 5));
    ASSERT_EQ(solid.polygons.size(), 15u);
    // Slice i owns polygons 3i to 3i + 2, in the order bottom, side, top. Code that picks polygons
    // by index, here and in later tests, rests on this order.
    for (std::size_t i = 0; i < 5; ++i) {
        const polygon_t& bottom = solid.polygons[3 * i];
        const polygon_t& side = solid.polygons[3 * i + 1];
        const polygon_t& top = solid.polygons[3 * i + 2];
        ASSERT_EQ(bottom.vertices.size(), 3u);
        ASSERT_EQ(side.vertices.size(), 4u);
        ASSERT_EQ(top.vertices.size(), 3u);
        // A cap triangle starts at the centre of its cap, which the later tests use to locate the
        // ends of the axis.
        expect_near(bottom.vertices[0].pos, {0, 0, -h / 2}, 0.0);
        expect_near(top.vertices[0].pos, {0, 0, h / 2}, 0.0);
        for (const auto& v : bottom.vertices) expect_near(v.normal, {0, 0, -1}, 0.0);
        for (const auto& v : top.vertices) expect_near(v.normal, {0, 0, 1}, 0.0);
        // Side normals are radial at each vertex, as on the true cylinder, and not the flat normal
        // of the quad.
        for (const auto& v : side.vertices) expect_near(v.normal, {v.pos.x / r, v.pos.y / r, 0}, 1e-15);
    }
    // The last side quad closes exactly at angle 0.
    expect_near(solid.polygons[13].vertices[1].pos, {r, 0, -h / 2}, 0.0);
    expect_bounds(solid, [&](const vector_t& p) { return in_prism(p, r, h, 5); });
}

// The mesh is the prism over the inscribed regular n-gon, of volume h·(n/2)·r²·sin(2π/n); it
// falls short of π·r²·h by the relative amount 1 − sin(x)/x with x = 2π/n, below x²/6.
TEST(cylinder_geometry, volume_is_the_inscribed_prism_within_the_discretisation_error) {
    for (const int n : {5, 12, 100}) {
        SCOPED_TRACE(n);
        const double r = 1.25, h = 2.5;
        // Moved and turned on purpose: neither may change the volume.
        const double volume = signed_volume(mesh(cylinder(r, h, n, {1, -1, 2}, {10, 20, 30})));
        const double prism = h * n / 2.0 * r * r * std::sin(2 * pi / n);
        EXPECT_NEAR(volume, prism, 1e-13 * prism);
        const double exact = pi * r * r * h;
        const double x = 2 * pi / n;
        EXPECT_LT(volume, exact);
        // For n = 5, x is about 1.257: the shortfall is about 0.243 and the bound about 0.263.
        EXPECT_LT((exact - volume) / exact, x * x / 6);
    }
}

TEST(cylinder_geometry, centred_on_the_position_with_the_axis_turned) {
    const double h = 4;
    const csg_t upright = mesh(cylinder(1, h, 8, {1, 2, 3}));
    // Polygons 0 and 2 are the bottom and top of the first slice. With h = 4 the cap centres lie
    // at z = 1 and z = 5.
    expect_near(upright.polygons[0].vertices[0].pos, {1, 2, 3 - h / 2}, 0.0);
    expect_near(upright.polygons[2].vertices[0].pos, {1, 2, 3 + h / 2}, 0.0);

    // beta = 90 turns the local z axis onto x.
    const csg_t lying = mesh(cylinder(1, h, 8, {1, 2, 3}, {0, 90, 0}));
    // The bottom cap, at local z = -2, goes to x = 1 - 2 = -1 and the top cap to x = 3, which
    // fixes the sense of the turn as well as its axis.
    expect_near(lying.polygons[0].vertices[0].pos, {1 - h / 2, 2, 3}, 1e-15);
    expect_near(lying.polygons[2].vertices[0].pos, {1 + h / 2, 2, 3}, 1e-15);
    expect_near(lying.polygons[2].vertices[0].normal, {1, 0, 0}, 1e-15);
    EXPECT_NEAR(signed_volume(lying), signed_volume(upright), 1e-13);
}

TEST(cylinder_geometry, parameters_and_slices_are_read_at_each_build) {
    const parameter_t radius = free_parameter(1, "r");
    const parameter_t height = free_parameter(2, "h");
    const parameter_t beta = free_parameter(0, "beta");
    const geometry_t geometry = make_cylinder_geometry(radius, height, 5, "FF0000", "Cylinder", "", at(0, 0, 0),
                                                       constant(0), beta, constant(0));
    // Reaches the implementation behind the handle, to change the slice count after construction.
    // The cast to a reference throws if the handle holds another type.
    const auto& handler = dynamic_cast<const cylinder_h<geometry_t>&>(*geometry.getp());
    set_setting(handler.slices(), 7);
    // Seven slices of three polygons.
    EXPECT_EQ(mesh(geometry).polygons.size(), 21u);
    EXPECT_THROW(set_setting(handler.slices(), 4), ulvane::ulvane_exc);
    // The rejected 4 must leave the earlier 7 in place.
    EXPECT_EQ(mesh(geometry).polygons.size(), 21u);
    set(radius, 2);
    set(height, 6);
    set(beta, 90);
    // With beta at 90 the axis lies along x, so the height of 6 spans -3 to 3.
    const extent_t e = extent(mesh(geometry));
    EXPECT_NEAR(e.hi.x, 3.0, 1e-15);
    EXPECT_NEAR(e.lo.x, -3.0, 1e-15);
    // The turn is about y and leaves y alone. Of the seven vertices the one at two steps, about
    // 103 degrees, is highest, at 2 * 0.975 = 1.95, just short of the radius.
    EXPECT_NEAR(e.hi.y, 2 * std::sin(2 * pi / 7 * 2), 1e-15);
}

// The count allows up to 2^31 - 1 slices; the mesh, three polygons a slice, is bounded instead at
// 2^20 polygons. The largest allowed mesh is built whole, as its volume shows; one slice more is
// refused before anything of it is made.
TEST(cylinder_geometry, a_mesh_beyond_the_polygon_limit_is_refused_before_it_is_built) {
    const double r = 1.5, h = 2;
    const int largest = 349525;  // 1048575 polygons
    const csg_t solid = mesh(cylinder(r, h, largest));
    EXPECT_EQ(solid.polygons.size(), 1048575u);
    const double prism = h * largest / 2.0 * r * r * std::sin(2 * pi / largest);
    // The tolerance is wider than in the volume test above because rounding adds up over a million
    // polygons.
    EXPECT_NEAR(signed_volume(solid), prism, 1e-11 * prism);
    // The expected counts are written out as text, so the test does no arithmetic that could
    // overflow as the code might: three times 2147483647 does not fit in 32 bits.
    for (const auto& [slices, polygons] :
         {std::pair{largest + 1, "1048578"}, std::pair{100000000, "300000000"}, std::pair{2147483647, "6442450941"}}) {
        // Created outside the lambda: the slice count itself is accepted, and only meshing is
        // refused.
        const geometry_t geometry = cylinder(r, h, slices);
        EXPECT_EQ(error_of([&] { mesh(geometry); }), "cylinder mesh refused: \"Number of slices\" " +
                                                         std::to_string(slices) + " make " + polygons +
                                                         " polygons, more than the limit of 1048576");
    }
}

}  // namespace
