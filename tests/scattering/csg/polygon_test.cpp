/*
 * Checks the least number of vertices a polygon accepts, how it chooses its plane, and what
 * flipping changes. The plane normally comes from the first three vertices; when these are
 * collinear up to rounding it comes from the area of the whole polygon, and a polygon without area
 * gets a plane without direction. The tests on thin faces and on cut points hold the border
 * between the first two cases from both sides.
 */
#include "ulvane/scattering/csg/polygon_t.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace ulvane::scattering::csg;
using csg_test::polygon;

TEST(polygon, needs_three_vertices) {
    for (std::size_t n : {0u, 1u, 2u}) {
        try {
            polygon_t(std::vector<vertex_t>(n), {});
            // Reached only if the constructor accepted too few vertices.
            FAIL() << n;
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_STREQ(error.what(), "wrong number of vertices, expected >=3");
        }
    }
}

TEST(polygon, plane_update_refuses_a_polygon_cut_below_three_vertices) {
    polygon_t p = polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The vertices can be changed after construction, so the update has to check their number
    // again and not rely on the constructor.
    p.vertices.pop_back();
    EXPECT_THROW(p.update_plane(), ulvane::ulvane_exc);
}

TEST(polygon, plane_comes_from_the_first_three_vertices) {
    // The edges from the first vertex, (0, 2, 0) and (-2, 2, 0), have the cross product (0, 0, 4),
    // hence +z.
    const polygon_t p = polygon({{0, 0, 1}, {0, 2, 1}, {-2, 2, 1}, {-2, 0, 1}});
    EXPECT_DOUBLE_EQ(p.plane.normal.z, 1.0);
    EXPECT_DOUBLE_EQ(p.plane.w, 1.0);
}

TEST(polygon, collinear_first_vertices_take_the_plane_of_the_whole_polygon) {
    const polygon_t p = polygon({{0, 0, 3}, {0.5, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3}});
    EXPECT_DOUBLE_EQ(p.plane.normal.x, 0.0);
    EXPECT_DOUBLE_EQ(p.plane.normal.y, 0.0);
    EXPECT_DOUBLE_EQ(p.plane.normal.z, 1.0);
    EXPECT_DOUBLE_EQ(p.plane.w, 3.0);
}

// A cut point lies off its edge by rounding only; the plane through it and the edge's ends would
// turn at random, so the polygon takes the plane of its area: here the plane x + y + z = 1.
TEST(polygon, first_vertices_collinear_to_rounding_take_the_plane_of_the_whole_polygon) {
    const vector_t a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
    // The second point is (1 - s, s, 0), on the edge from a to b. With s = 1 - 1e-7 it nearly
    // meets b, so a very short edge must not mislead the choice either.
    for (const double s : {0.1, 0.3, 0.7, 1 - 1e-7}) {
        const polygon_t p = polygon({a, a + s * (b - a), b, c});
        const double third = 1 / std::sqrt(3.0);
        EXPECT_NEAR(p.plane.normal.x, third, 1e-15) << s;
        EXPECT_NEAR(p.plane.normal.y, third, 1e-15) << s;
        EXPECT_NEAR(p.plane.normal.z, third, 1e-15) << s;
        EXPECT_NEAR(p.plane.w, third, 1e-15) << s;
    }
}

// Long thin faces, down to a few hundred roundings of their coordinates thick, keep the plane
// through their first three vertices.
TEST(polygon, thin_faces_keep_the_plane_of_their_first_vertices) {
    // Collinearity has to be judged relative to size: the last face has the cross product 1e-3 *
    // 1e-15 = 1e-18, yet it is 1e-15 thick where coordinates of 1e-3 round by some 1e-19.
    const struct {
        double length, thickness;
    } cases[] = {{1, 3e-10}, {1e4, 3e-6}, {1e4, 1e-9}, {1, 1e-13}, {1e-3, 1e-15}};
    for (const auto& c : cases) {
        const std::vector<vector_t> points{
            {0, 0, 0}, {c.length, 0, 0}, {c.length, 0, c.thickness}, {0, 0, c.thickness}};
        const polygon_t p = polygon(points);
        const plane_t expected = plane_t::from_points(points[0], points[1], points[2]);
        ASSERT_TRUE(p.plane.has_direction()) << c.length << " " << c.thickness;
        EXPECT_EQ(p.plane.normal.y, -1.0);
        // Exact equality shows that the first three vertices were used, not a plane that merely
        // lies close.
        EXPECT_EQ(p.plane.normal.x, expected.normal.x);
        EXPECT_EQ(p.plane.normal.z, expected.normal.z);
        EXPECT_EQ(p.plane.w, expected.w);
    }
}

TEST(polygon, polygon_without_area_has_a_plane_without_direction) {
    EXPECT_FALSE(polygon({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}).plane.has_direction());
    EXPECT_FALSE(polygon({{0, 0, 0}, {1, 2, 3}, {2, 4, 6}}).plane.has_direction());
}

TEST(polygon, flip_reverses_the_order_and_flips_set_normals_and_plane) {
    polygon_t p({{{0, 0, 0}, {0, 0, 1}, true}, {{1, 0, 0}, {}, false}, {{0, 1, 0}, {0, 0, 1}, true}}, {0.5f, 0.25f, 1});
    const polygon_t original = p;
    p.flip();
    EXPECT_EQ(p.vertices[0].pos.y, 1.0);
    EXPECT_EQ(p.vertices[2].pos.x, 0.0);
    EXPECT_EQ(p.vertices[1].pos.x, 1.0);
    EXPECT_EQ(p.vertices[0].normal.z, -1.0);
    // A vertex without a normal keeps its zero and stays unset.
    EXPECT_EQ(p.vertices[1].normal.z, 0.0);
    EXPECT_FALSE(p.vertices[1].has_normal);
    EXPECT_EQ(p.plane.normal.z, -1.0);
    EXPECT_EQ(p.color.g, 0.25f);

    // Reversal and negation are both exact, so a second flip restores the polygon without any
    // tolerance.
    p.flip();
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(p.vertices[k].pos.x, original.vertices[k].pos.x);
        EXPECT_EQ(p.vertices[k].pos.y, original.vertices[k].pos.y);
        EXPECT_EQ(p.vertices[k].normal.z, original.vertices[k].normal.z);
        EXPECT_EQ(p.vertices[k].has_normal, original.vertices[k].has_normal);
    }
    EXPECT_EQ(p.plane.normal.z, original.plane.normal.z);
    EXPECT_EQ(p.plane.w, original.plane.w);
}

}  // namespace
