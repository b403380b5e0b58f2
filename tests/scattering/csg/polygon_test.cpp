#include "ulvane/scattering/csg/polygon_t.h"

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
            FAIL() << n;
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_STREQ(error.what(), "wrong number of vertices, expected >=3");
        }
    }
}

TEST(polygon, plane_update_refuses_a_polygon_cut_below_three_vertices) {
    polygon_t p = polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    p.vertices.pop_back();
    EXPECT_THROW(p.update_plane(), ulvane::ulvane_exc);
}

TEST(polygon, plane_comes_from_the_first_three_vertices) {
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
    EXPECT_EQ(p.vertices[1].normal.z, 0.0);
    EXPECT_FALSE(p.vertices[1].has_normal);
    EXPECT_EQ(p.plane.normal.z, -1.0);
    EXPECT_EQ(p.color.g, 0.25f);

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
