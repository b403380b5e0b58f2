/*
 * Builds solids by union, difference, intersection and complement of boxes, a pyramid and spheres,
 * and checks the resulting meshes. Small helpers wrap two operands in a combining node, and
 * meshing the outer handle makes the node mesh its operands and combine them. A table of cases
 * pairs a solid with a hand-worked volume and a point predicate, so that the mesh is judged by two
 * independent measures. The remaining tests cover orientation, empty and unbounded solids, empty
 * handles, changed parameters, colours and refused operands.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/geometry/geometries.h"
#include "ulvane/scattering/geometry/geometry_boolean_h.h"
#include "ulvane/scattering/geometry/geometry_h.h"
#include "ulvane/scattering/geometry/geometry_inverse_h.h"

namespace {

using namespace geometry_test;
using csg_test::expect_bounds;
using csg_test::in_box;
using csg_test::region_t;
using csg_test::signed_volume;
using ulvane::scattering::geometry::geometry_diff_h;
using ulvane::scattering::geometry::geometry_h;
using ulvane::scattering::geometry::geometry_intersect_h;
using ulvane::scattering::geometry::geometry_inverse_h;
using ulvane::scattering::geometry::geometry_sum_h;

// Neither operand is meshed here: the node only holds the two handles, and an error in an operand
// shows when the result is meshed.
geometry_t sum(geometry_t a, geometry_t b) { return geometry_t(std::make_unique<geometry_sum_h<geometry_t>>(a, b)); }
// Order matters: b is taken away from a.
geometry_t diff(geometry_t a, geometry_t b) { return geometry_t(std::make_unique<geometry_diff_h<geometry_t>>(a, b)); }
geometry_t intersect(geometry_t a, geometry_t b) {
    return geometry_t(std::make_unique<geometry_intersect_h<geometry_t>>(a, b));
}
geometry_t inverse(geometry_t a) { return geometry_t(std::make_unique<geometry_inverse_h<geometry_t>>(a)); }

// A polyhedron without faces.
geometry_t no_faces() {
    // The single vertex belongs to no face, since the face list is empty.
    return geometry_t(std::make_unique<geometry_h<geometry_t>>(std::vector<vertex_t>{at(0, 0, 0)},
                                                               std::vector<std::vector<std::size_t>>{}, "FF0000",
                                                               at(0, 0, 0), constant(0), constant(0), constant(0)));
}

region_t box_region(vector_t lo, vector_t hi) {
    // The corners are captured by copy because the predicate outlives this call: it is stored in
    // the case table and used after both functions have returned.
    return [=](const vector_t& p) { return in_box(p, lo, hi); };
}
region_t either(region_t a, region_t b) {
    return [=](const vector_t& p) { return a(p) || b(p); };
}
// Points of a that are not in b, the counterpart of diff as either is of sum.
region_t but_not(region_t a, region_t b) {
    return [=](const vector_t& p) { return a(p) && !b(p); };
}

// One row of the table. Volume and region are stated without the boolean code, so a mistake there
// cannot hide in the expected values.
struct boolean_case {
    std::string name;
    geometry_t geometry;
    double volume;  // worked out by hand
    region_t region;
};

// Overlapping, disjoint, touching and nested boxes; the non-convex results are the cases in which
// orienting by the centre of the face centroids would turn correct faces inward.
std::vector<boolean_case> boolean_cases() {
    const region_t a = box_region({0, 0, 0}, {2, 2, 2});
    const region_t b = box_region({1, 1, 1}, {3, 3, 3});
    // Lies wholly inside a with a wall of 0.5 all round, so the difference has an inner surface
    // that is not joined to the outer one.
    const region_t cavity = box_region({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5});
    // The two bars share the unit cube at the origin, hence the L-shape's volume of 2 + 2 - 1 = 3.
    const region_t bar_x = box_region({0, 0, 0}, {2, 1, 1});
    const region_t bar_y = box_region({0, 0, 0}, {1, 2, 1});
    // The cubes from 0 to 2 and from 1 to 3 share the unit cube from 1 to 2, so their union has 8
    // + 8 - 1 = 15, their difference 7 and their intersection 1.
    return {
        {"overlapping union", sum(cube(0, 2), cube(1, 2)), 8 + 8 - 1, either(a, b)},
        {"overlapping difference", diff(cube(0, 2), cube(1, 2)), 8 - 1, but_not(a, b)},
        {"overlapping intersection", intersect(cube(0, 2), cube(1, 2)), 1, box_region({1, 1, 1}, {2, 2, 2})},
        {"disjoint union", sum(cube(0, 1), cube(3, 1)), 2,
         either(box_region({0, 0, 0}, {1, 1, 1}), box_region({3, 3, 3}, {4, 4, 4}))},
        {"cube with a cavity", diff(cube(0, 2), cube(0.5, 1)), 8 - 1, but_not(a, cavity)},
        {"L-shape", sum(box(2, 1, 1, {1, 0.5, 0.5}), box(1, 2, 1, {0.5, 1, 0.5})), 2 + 2 - 1, either(bar_x, bar_y)},
        {"difference through the complement", intersect(cube(0, 2), inverse(cube(1, 2))), 8 - 1, but_not(a, b)},
        // The pyramid's top face has no area and no plane; it bounds nothing.
        {"lower half of a pyramid",
         intersect(ulvane::scattering::geometry::make_pyramid_geometry(
                       constant(2), constant(0), constant(2), constant(0), constant(2), "FF0000", "Pyramid", "",
                       at(0, 0, 0), constant(0), constant(0), constant(0)),
                   box(4, 4, 1, {0, 0, -0.5})),
         1.0 / 6 * (4 + 4 * 1.5 * 1.5 + 1),
         [](const vector_t& p) {
             // Falls linearly from 1 at the base, z = -1, to 0.5 at the cut, z = 0. The sections
             // at bottom, middle and top thus have areas 4, 1.5 * 1.5 and 1, and Simpson's rule
             // over the height of 1 gives (4 + 9 + 1) / 6 = 7/3.
             const double half = (1 - p.z) / 2;  // half-width of the pyramid at height z
             return p.z > -1 && p.z < 0 && std::abs(p.x) < half && std::abs(p.y) < half;
         }},
        {"cavity holding a cube", sum(diff(cube(0, 2), cube(0.5, 1)), cube(0.75, 0.5)), 7 + 0.125,
         either(but_not(a, cavity), box_region({0.75, 0.75, 0.75}, {1.25, 1.25, 1.25}))},
    };
}

TEST(boolean_geometry, volumes_and_outward_faces) {
    for (const boolean_case& c : boolean_cases()) {
        SCOPED_TRACE(c.name);
        const csg_t solid = mesh(c.geometry);
        // The sign counts: a mesh turned inside out would give the negated volume, and a face
        // turned or lost would shift the sum.
        EXPECT_NEAR(signed_volume(solid), c.volume, 1e-12);
        expect_bounds(solid, c.region);
    }
}

TEST(boolean_geometry, disjoint_union_keeps_all_twelve_faces) {
    const csg_t solid = mesh(sum(cube(0, 1), cube(3, 1)));
    // Six faces from each cube: nothing is split or dropped where the operands do not meet.
    EXPECT_EQ(solid.polygons.size(), 12u);
}

TEST(boolean_geometry, inverse_faces_into_the_operand) {
    const csg_t solid = mesh(inverse(cube(0, 1)));
    ASSERT_EQ(solid.polygons.size(), 6u);
    for (const polygon_t& p : solid.polygons) {
        vector_t mid{};
        // The mean of four corners, which holds because a cube's faces are quads.
        for (const auto& v : p.vertices) mid = {mid.x + v.pos.x / 4, mid.y + v.pos.y / 4, mid.z + v.pos.z / 4};
        const vector_t to_centre{0.5 - mid.x, 0.5 - mid.y, 0.5 - mid.z};
        // A positive dot product means the normal points at the cube's centre. For the face at x =
        // 0, to_centre is (0.5, 0, 0), so the normal must be +x.
        EXPECT_GT(p.plane.normal.x * to_centre.x + p.plane.normal.y * to_centre.y + p.plane.normal.z * to_centre.z,
                  0.0);
    }
    EXPECT_NEAR(signed_volume(solid), -1.0, 1e-15);
    // Inverting twice must restore the outward orientation, and with it the positive sign.
    EXPECT_NEAR(signed_volume(mesh(inverse(inverse(cube(0, 1))))), 1.0, 1e-15);
}

// A polyhedron without faces is the empty solid in every combination.
TEST(boolean_geometry, operand_without_faces_is_the_empty_solid) {
    EXPECT_NEAR(signed_volume(mesh(sum(no_faces(), cube(0, 2)))), 8.0, 1e-12);
    EXPECT_NEAR(signed_volume(mesh(sum(cube(0, 2), no_faces()))), 8.0, 1e-12);
    // Difference is not symmetric: taking nothing away leaves the cube's 8, while taking the cube
    // from nothing leaves nothing.
    EXPECT_NEAR(signed_volume(mesh(diff(cube(0, 2), no_faces()))), 8.0, 1e-12);
    EXPECT_TRUE(mesh(diff(no_faces(), cube(0, 2))).polygons.empty());
    EXPECT_TRUE(mesh(intersect(cube(0, 2), no_faces())).polygons.empty());
    EXPECT_TRUE(mesh(intersect(no_faces(), cube(0, 2))).polygons.empty());
    // No polygons here either, although this complement stands for all of space; the next test
    // tells the two apart by is_whole_space.
    EXPECT_TRUE(mesh(inverse(no_faces())).polygons.empty());
    EXPECT_TRUE(mesh(sum(no_faces(), no_faces())).polygons.empty());
}

// The complement of an empty solid is all of space: removing it leaves nothing, intersecting
// with it leaves the other operand; alone or united with a solid it has no mesh.
TEST(boolean_geometry, complement_of_an_empty_solid_is_all_of_space) {
    // The cubes span 0 to 1 and 3 to 4, so their intersection is empty. The empty solid thus comes
    // out of a boolean operation rather than from a polyhedron without faces.
    const geometry_t space = inverse(intersect(cube(0, 1), cube(3, 1)));
    EXPECT_TRUE(mesh(diff(cube(0, 1), space)).polygons.empty());
    EXPECT_NEAR(signed_volume(mesh(intersect(cube(0, 1), space))), 1.0, 1e-15);
    EXPECT_NEAR(signed_volume(mesh(intersect(space, box(1, 2, 3)))), 6.0, 1e-14);
    EXPECT_TRUE(mesh(inverse(space)).polygons.empty());
    // The flag is checked besides the polygon list, so that the empty solid is not taken for all
    // of space.
    EXPECT_FALSE(mesh(inverse(space)).is_whole_space());
    // Both kinds of empty solid are inverted, and the union is tried in both orders, since all of
    // space must absorb the cube on either side.
    for (const geometry_t& unbounded : {space, inverse(no_faces()), sum(cube(0, 1), space), sum(space, cube(0, 1))}) {
        const csg_t solid = mesh(unbounded);
        EXPECT_TRUE(solid.is_whole_space());
        std::vector<vector_t> vertices, normals;
        std::vector<std::vector<std::size_t>> faces;
        // With no boundary to index, the call must fail with a message that names the reason.
        EXPECT_NE(error_of([&] { solid.build_indexed_mesh(vertices, faces, normals); }).find("all of space"),
                  std::string::npos);
    }
}

TEST(boolean_geometry, operand_handle_without_implementation_is_a_clear_error) {
    const geometry_t empty;
    // Combining and meshing both happen inside the lambda, so the error is caught whichever of
    // them raises it.
    expect_empty_handle_error([&] { mesh(sum(empty, cube(0, 1))); });
    expect_empty_handle_error([&] { mesh(diff(cube(0, 1), empty)); });
    expect_empty_handle_error([&] { mesh(intersect(cube(0, 1), empty)); });
    expect_empty_handle_error([&] { mesh(inverse(empty)); });
    // The registry's default instances hold empty operands.
    expect_empty_handle_error([] { geometry_sum_h<geometry_t>().build_mesh(); });
    // Called on the node itself, without a handle around it.
    expect_empty_handle_error([] { geometry_inverse_h<geometry_t>().build_mesh(); });
}

TEST(boolean_geometry, operands_are_rebuilt_at_each_build) {
    // The parameter stays in the test's hands, so it can be changed after the solid has been
    // combined.
    const parameter_t side = free_parameter(2, "side");
    const geometry_t growing = ulvane::scattering::geometry::make_box_geometry(
        side, side, side, "FF0000", "Box", "", at(0, 0, 0), constant(0), constant(0), constant(0));
    const geometry_t combined = diff(growing, cube(0, 2));
    // The growing box is centred on the origin. At side 2 it spans -1 to 1 and shares only a unit
    // cube with the cube from 0 to 2.
    EXPECT_NEAR(signed_volume(mesh(combined)), 8 - 1, 1e-12);
    set(side, 4);
    // At side 4 it spans -2 to 2 and holds the whole cube, so 64 - 8 = 56. The same combined
    // handle is meshed again, so a mesh kept from the first build would still give 7.
    EXPECT_NEAR(signed_volume(mesh(combined)), 64 - 8, 1e-12);
}

TEST(boolean_geometry, operands_keep_their_colours) {
    // The boxes span -1 to 1 and 0 to 2. They overlap, so faces are cut, and the pieces must keep
    // the colour of the box they came from.
    const csg_t solid = mesh(sum(box(2, 2, 2, {}, "00FF00"), box(2, 2, 2, {1, 1, 1}, "0000FF")));
    int green = 0, blue = 0;
    for (const polygon_t& p : solid.polygons) {
        if (p.color.g == 1.0f) ++green;
        if (p.color.b == 1.0f) ++blue;
    }
    EXPECT_GT(green, 0);
    EXPECT_GT(blue, 0);
    // A polygon with neither colour would leave the sum short.
    EXPECT_EQ(green + blue, static_cast<int>(solid.polygons.size()));
}

// A combination builds its operands' meshes first: a sphere beyond the polygon limit refuses it
// with the sphere's message, before any boolean work, in either place and under the inverse.
TEST(boolean_geometry, an_operand_beyond_the_polygon_limit_refuses_the_combination) {
    // Creating the handle succeeds; the refusal comes when it is meshed. The count of 5400000000
    // is above 2^32, so the message also shows that it has not wrapped round in 32 bits.
    const geometry_t huge = ulvane::scattering::geometry::make_sphere_geometry(constant(1), 100000000, 15, "FF0000",
                                                                               "Sphere", "", at(0, 0, 0));
    const std::string refusal =
        "sphere mesh refused: \"Number of slices\" 100000000 and \"Number of stacks\" 15 "
        "make 5400000000 polygons, more than the limit of 1048576";
    // Exact equality: the combination must pass the operand's message on without adding to it,
    // also through two levels of nesting.
    for (const geometry_t& combined : {sum(cube(0, 1), huge), diff(huge, cube(0, 1)), intersect(cube(0, 1), huge),
                                       inverse(huge), sum(inverse(huge), cube(0, 1))})
        EXPECT_EQ(error_of([&] { mesh(combined); }), refusal);
}

}  // namespace
