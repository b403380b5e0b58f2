/*
 * Checks how a solid is built from one list of corners and faces that index into it. Each face
 * becomes a polygon, in the given order and winding, and bad indices or too short faces are
 * refused with an exact message.
 */
#include "ulvane/scattering/csg/polyhedron_mesh.h"

#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace ulvane::scattering::csg;
using namespace csg_test;

// A 2 x 4 x 6 box in the corner order and face order of the box builder.
const std::vector<vector_t> corners{{-1, -2, -3}, {-1, 2, -3}, {-1, 2, 3}, {-1, -2, 3},
                                    {1, -2, -3},  {1, 2, -3},  {1, 2, 3},  {1, -2, 3}};
// Each face runs counter-clockwise seen from outside: 0, 3, 2 has the edges (0, 0, 6) and (0, 4,
// 6), whose cross product (-24, 0, 0) points out at x = -1.
const std::vector<std::vector<std::size_t>> box_faces{{0, 3, 2, 1}, {7, 4, 5, 6}, {0, 1, 5, 4},
                                                      {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

TEST(make_polyhedron_mesh, box_faces_bound_the_box_outward) {
    const csg_t solid = make_polyhedron_mesh(corners, box_faces, {0, 1, 0});
    ASSERT_EQ(solid.polygons.size(), 6u);
    // Each face contributes 8 to the volume, so a single reversed one would give 32.
    EXPECT_NEAR(signed_volume(solid), 48.0, 1e-12);
    expect_bounds(solid, [](const vector_t& p) { return in_box(p, {-1, -2, -3}, {1, 2, 3}); });
    for (const polygon_t& p : solid.polygons) {
        EXPECT_EQ(p.color.g, 1.0f);
        for (const vertex_t& v : p.vertices) EXPECT_FALSE(v.has_normal);
    }
    EXPECT_EQ(solid.polygons[1].vertices[0].pos.z, 3.0);  // corner 7 leads face 1
}

TEST(make_polyhedron_mesh, refuses_an_index_beyond_the_vertices) {
    try {
        // Index 8 is one past the last corner, and the valid face 0 shows that the message names
        // the right face.
        make_polyhedron_mesh(corners, {{0, 1, 2}, {3, 8, 4}}, {});
        FAIL();
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_STREQ(error.what(), "face 1 refers to vertex 8, but the polyhedron has 8 vertices");
    }
    EXPECT_THROW(make_polyhedron_mesh({}, {{0, 0, 0}}, {}), ulvane::ulvane_exc);
}

TEST(make_polyhedron_mesh, refuses_a_face_of_two_indices) {
    try {
        // Both indices exist, so the refusal comes from the vertex count.
        make_polyhedron_mesh(corners, {{0, 1}}, {});
        FAIL();
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_STREQ(error.what(), "wrong number of vertices, expected >=3");
    }
}

TEST(make_polyhedron_mesh, no_faces_give_the_empty_solid) {
    EXPECT_TRUE(make_polyhedron_mesh(corners, {}, {}).polygons.empty());
}

}  // namespace
