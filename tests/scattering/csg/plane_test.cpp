/*
 * Puts known points and polygons against simple planes to pin down how a plane sorts points, how
 * it is built from three points, and how it splits a polygon. A split spreads its result over four
 * lists, so a test can compare the list sizes before it looks at the vertices of the pieces. Much
 * depends on the tolerance that decides what counts as in the plane: it grows with the coordinates
 * and passes on to cut pieces. The tests share two constant planes and nothing that changes.
 */
#include "ulvane/scattering/csg/plane_t.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"
#include "ulvane/scattering/csg/polygon_t.h"

namespace {

using namespace ulvane::scattering::csg;
using csg_test::polygon;

// With the unit normal +z and offset 0, a point's signed distance from this plane is its z, so the
// tests can set the distance directly.
const plane_t z0{{0, 0, 1}, 0};
const plane_t x_half{{1, 0, 0}, 0.5};

// Order matters, including which vertex comes first: a rotated but otherwise equal polygon fails.
// The size assertion keeps the loop in range, but it leaves only this helper, not the calling
// test.
void expect_positions(const polygon_t& p, const std::vector<vector_t>& expected) {
    ASSERT_EQ(p.vertices.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_DOUBLE_EQ(p.vertices[k].pos.x, expected[k].x) << k;
        EXPECT_DOUBLE_EQ(p.vertices[k].pos.y, expected[k].y) << k;
        EXPECT_DOUBLE_EQ(p.vertices[k].pos.z, expected[k].z) << k;
    }
}

// The four outputs of one split, kept apart.
struct split_t {
    std::vector<polygon_t> coplanar_front, coplanar_back, front, back;
    explicit split_t(const plane_t& plane, const polygon_t& p) {
        plane.split_polygon(p, coplanar_front, coplanar_back, front, back);
    }
    // Expected sizes are written in this order: coplanar front, coplanar back, front, back.
    std::vector<std::size_t> sizes() const {
        return {coplanar_front.size(), coplanar_back.size(), front.size(), back.size()};
    }
};

TEST(plane, classification_tolerance_is_1e_10) {
    // The limit itself still counts as in the plane: 1e-10 is COPLANAR, 2e-10 is FRONT.
    const struct {
        double z;
        classification expected;
    } cases[] = {{0.0, COPLANAR}, {5e-11, COPLANAR}, {-5e-11, COPLANAR}, {1e-10, COPLANAR},
                 {2e-10, FRONT},  {-2e-10, BACK},    {1.0, FRONT},       {-1.0, BACK}};
    for (const auto& c : cases) EXPECT_EQ(z0.classify({0.3, -7.0, c.z}), c.expected) << c.z;
}

// Beyond some 3e4 from the origin, coordinates are spaced nearly as widely as 1e-10; a plane of
// points there counts 16 of their roundings as in it, so that the rounding of positions moved
// there puts no vertex off its neighbours' planes.
TEST(plane, far_from_the_origin_the_tolerance_follows_the_spacing_of_coordinates) {
    const double eps = 2.220446049250313e-16;
    // The two rules cross just above 2.8e4: 16 * eps * 2.8e4 is about 9.95e-11, still under the
    // floor of 1e-10, while 2.9e4 gives about 1.03e-10.
    for (const double scale : {0.0, 1.0, 2.8e4}) EXPECT_EQ(coplanar_distance(scale), EPSILON) << scale;
    for (const double scale : {2.9e4, 1e6, 1e9}) EXPECT_EQ(coplanar_distance(scale), 16 * eps * scale) << scale;

    const vector_t far{6e5, -4.8e5, 6.4e5};
    const plane_t p = plane_t::from_points(far, far + vector_t{1, 0, 0}, far + vector_t{0, 1, 0});
    // The scale is the largest coordinate by size, here z = 6.4e5, not the distance from the
    // origin. The tolerance is then about 2.27e-9, which puts 1.5e-9 in the plane and 4e-9 in
    // front.
    EXPECT_EQ(p.tolerance, coplanar_distance(6.4e5));
    EXPECT_EQ(p.classify(far + vector_t{0.3, 0.2, 1.5e-9}), COPLANAR);
    EXPECT_EQ(p.classify(far + vector_t{0.3, 0.2, 4e-9}), FRONT);
    EXPECT_EQ(plane_t::from_points({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).tolerance, EPSILON);
}

// The pieces of a polygon cut near the origin keep the tolerance of its coordinates, and so does a
// polygon moved there from afar: their vertices are no more precise than they were.
TEST(plane, pieces_and_moved_polygons_keep_the_tolerance_of_their_vertices) {
    const vector_t far{6e5, -4.8e5, 6.4e5};
    polygon_t p = polygon({far, far + vector_t{1, 0, 0}, far + vector_t{1, 1, 0}, far + vector_t{0, 1, 0}});
    const double tolerance = p.plane.tolerance;
    // Were the tolerance just EPSILON, the equalities below would hold even if nothing were
    // carried over.
    ASSERT_GT(tolerance, EPSILON);
    for (vertex_t& v : p.vertices) v.pos = v.pos - far;
    // The moved coordinates are only 0 and 1, so a tolerance worked out from them alone would drop
    // to EPSILON; the update has to keep the larger earlier one.
    p.update_plane();
    EXPECT_EQ(p.plane.tolerance, tolerance);
    const split_t s(x_half, p);
    ASSERT_EQ(s.sizes(), (std::vector<std::size_t>{0, 0, 1, 1}));
    EXPECT_EQ(s.front[0].plane.tolerance, tolerance);
    EXPECT_EQ(s.back[0].plane.tolerance, tolerance);
    // A vertex is in a plane within the larger of the plane's tolerance and its polygon's.
    polygon_t lifted = p;
    // The height 1e-9 lies between EPSILON and the polygon's 2.27e-9, so only the polygon's own
    // tolerance makes it coplanar. A fresh polygon at the same height goes to front.
    for (vertex_t& v : lifted.vertices) v.pos.z += 1e-9;
    lifted.update_plane();
    EXPECT_EQ(split_t(z0, lifted).sizes(), (std::vector<std::size_t>{1, 0, 0, 0}));
    EXPECT_EQ(split_t(z0, polygon({{0, 0, 1e-9}, {1, 0, 1e-9}, {0, 1, 1e-9}})).sizes(),
              (std::vector<std::size_t>{0, 0, 1, 0}));
}

TEST(plane, from_points_faces_the_side_where_they_turn_counter_clockwise) {
    // The edges (3, 0, 0) and (0, 5, 0) have the cross product (0, 0, 15), which scales to +z; w
    // is the normal's dot product with a point, so 2.
    const plane_t p = plane_t::from_points({0, 0, 2}, {3, 0, 2}, {0, 5, 2});
    EXPECT_DOUBLE_EQ(p.normal.x, 0);
    EXPECT_DOUBLE_EQ(p.normal.y, 0);
    EXPECT_DOUBLE_EQ(p.normal.z, 1);
    EXPECT_DOUBLE_EQ(p.w, 2);
    EXPECT_TRUE(p.has_direction());
}

TEST(plane, collinear_points_give_a_plane_without_direction_not_nan) {
    // The cross product is zero, and dividing it by its length would give NaN.
    const plane_t p = plane_t::from_points({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_FALSE(p.has_direction());
    EXPECT_EQ(p.w, 0.0);
    EXPECT_FALSE(std::isnan(p.normal.x));
}

TEST(plane, flip_negates_normal_and_offset) {
    plane_t p{{0, 1, 0}, 3};
    // Negating both keeps the same points, since y = 3 is also -y = -3, but swaps front and back.
    p.flip();
    EXPECT_EQ(p.normal.y, -1);
    EXPECT_EQ(p.w, -3);
}

TEST(plane, split_of_the_unit_square_at_x_one_half) {
    const split_t s(x_half, polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}));
    EXPECT_EQ(s.sizes(), (std::vector<std::size_t>{0, 0, 1, 1}));
    // Vertex 0 lies behind, so the front piece starts with the cut on edge 0 -> 1. Both cut points
    // belong to both pieces.
    expect_positions(s.front[0], {{0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, 1, 0}});
    expect_positions(s.back[0], {{0, 0, 0}, {0.5, 0, 0}, {0.5, 1, 0}, {0, 1, 0}});
    EXPECT_EQ(s.front[0].color.b, 1.0f);
    EXPECT_EQ(s.back[0].color.b, 1.0f);
    EXPECT_DOUBLE_EQ(s.front[0].plane.normal.z, 1.0);
}

TEST(plane, triangles_near_the_plane) {
    const struct {
        double z;
        bool facing_up;
        std::vector<std::size_t> sizes;
    } cases[] = {{5e-11, true, {1, 0, 0, 0}},
                 {5e-11, false, {0, 1, 0, 0}},
                 {2e-10, true, {0, 0, 1, 0}},
                 {-2e-10, false, {0, 0, 0, 1}}};
    for (const auto& c : cases) {
        std::vector<vector_t> points{{0, 0, c.z}, {1, 0, c.z}, {0, 1, c.z}};
        // Swapping two corners reverses the winding and turns the normal to -z, which decides
        // between the two coplanar lists.
        if (!c.facing_up) std::swap(points[1], points[2]);
        EXPECT_EQ(split_t(z0, polygon(points)).sizes(), c.sizes) << c.z << " " << c.facing_up;
    }
}

TEST(plane, coplanar_polygon_without_direction_goes_to_coplanar_back) {
    EXPECT_EQ(split_t(z0, polygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})).sizes(), (std::vector<std::size_t>{0, 1, 0, 0}));
}

TEST(plane, triangle_through_a_vertex_is_cut_into_two_triangles) {
    // The vertex on the plane goes to both pieces, and only edge 1 -> 2 is cut, at (0.5, 1, 0).
    const split_t s(x_half, polygon({{0.5, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    ASSERT_EQ(s.sizes(), (std::vector<std::size_t>{0, 0, 1, 1}));
    expect_positions(s.front[0], {{0.5, 0, 0}, {1, 1, 0}, {0.5, 1, 0}});
    expect_positions(s.back[0], {{0.5, 0, 0}, {0.5, 1, 0}, {0, 1, 0}});
}

TEST(plane, triangle_touching_with_one_vertex_is_not_cut) {
    // A piece behind would hold just the touching vertex, too few for a polygon.
    const split_t s(x_half, polygon({{0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    ASSERT_EQ(s.sizes(), (std::vector<std::size_t>{0, 0, 1, 0}));
    expect_positions(s.front[0], {{0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}});
}

TEST(plane, cut_vertices_interpolate_normals_of_the_walk_start) {
    std::vector<vertex_t> vertices{
        {{0, 0, 0}, {0, 0, 2}, true}, {{1, 0, 0}, {2, 0, 0}, true}, {{1, 1, 0}, {0, 0, 0}, false}};
    const split_t s(x_half, polygon_t(vertices, {}));
    ASSERT_EQ(s.front.size(), 1u);
    // Edge 0 -> 1 is cut at s = 0.5; edge 2 -> 0 starts at a vertex without normal.
    const std::vector<vertex_t>& f = s.front[0].vertices;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_TRUE(f[0].has_normal);
    // Halfway between (0, 0, 2) and (2, 0, 0) is (1, 0, 1): the result is not scaled to unit
    // length.
    EXPECT_DOUBLE_EQ(f[0].normal.x, 1.0);
    EXPECT_DOUBLE_EQ(f[0].normal.z, 1.0);
    EXPECT_FALSE(f[3].has_normal);
    EXPECT_EQ(f[3].normal.x, 0.0);
    EXPECT_EQ(f[3].normal.y, 0.0);
    EXPECT_EQ(f[3].normal.z, 0.0);
    EXPECT_DOUBLE_EQ(f[3].pos.x, 0.5);
    EXPECT_DOUBLE_EQ(f[3].pos.y, 0.5);
}

TEST(plane, one_list_may_take_several_outputs) {
    std::vector<polygon_t> all;
    x_half.split_polygon(polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), all, all, all, all);
    // The square gave two pieces and this triangle, lying in the plane, adds one: outputs are
    // appended, never cleared.
    x_half.split_polygon(polygon({{0.5, 0, 0}, {0.5, 1, 0}, {0.5, 0, 1}}), all, all, all, all);
    EXPECT_EQ(all.size(), 3u);
}

}  // namespace
