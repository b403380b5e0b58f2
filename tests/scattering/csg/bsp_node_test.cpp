/*
 * Builds trees from the polygons of small solids and checks what they hold and what they leave of
 * other polygons. Where a clipped polygon may come back in pieces, the checks compare total area,
 * which does not depend on how it was cut.
 */
#include "ulvane/scattering/csg/bsp_node_t.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"

namespace {

using namespace ulvane::scattering::csg;
using namespace csg_test;

double area(const std::vector<polygon_t>& polygons) {
    double sum = 0.0;
    for (const polygon_t& p : polygons) {
        vector_t twice{};
        for (std::size_t k = 1; k + 1 < p.vertices.size(); ++k) {
            // For the slab, each of the two triangles adds (0, 0, 9), so the length 18 halves to
            // an area of 9.
            twice = twice + cross(p.vertices[k].pos - p.vertices[0].pos, p.vertices[k + 1].pos - p.vertices[0].pos);
        }
        sum += length(twice) / 2;
    }
    return sum;
}

// The plane z = 0.5 from (-1, -1) to (2, 2), through the unit cube.
std::vector<polygon_t> slab() { return {polygon({{-1, -1, 0.5}, {2, -1, 0.5}, {2, 2, 0.5}, {-1, 2, 0.5}})}; }

TEST(bsp_node, empty_tree_stands_for_the_empty_solid) {
    bsp_node_t tree(std::vector<polygon_t>{});
    EXPECT_TRUE(tree.empty());
    // Inverting a tree without polygons must not make it swallow everything: the slab below still
    // comes back whole.
    tree.invert();
    EXPECT_TRUE(tree.all_polygons().empty());
    EXPECT_EQ(tree.clip_polygons(slab()).size(), 1u);
    bsp_node_t other(cube(0, 0, 0, 1).polygons);
    tree.clip_to(other);
    other.clip_to(tree);
    EXPECT_EQ(other.all_polygons().size(), 6u);
}

TEST(bsp_node, clip_removes_what_lies_inside) {
    bsp_node_t tree(cube(0, 0, 0, 1).polygons);
    // The slab has area 9 and the cube's cross-section 1, so 8 lies outside; after inversion only
    // the 1 inside is left.
    EXPECT_NEAR(area(tree.clip_polygons(slab())), 8.0, 1e-12);
    tree.invert();
    EXPECT_NEAR(area(tree.clip_polygons(slab())), 1.0, 1e-12);
}

TEST(bsp_node, all_polygons_of_a_convex_solid_come_in_input_order) {
    const csg_t solid = cube(0, 0, 0, 1);
    const std::vector<polygon_t> all = bsp_node_t(solid.polygons).all_polygons();
    ASSERT_EQ(all.size(), 6u);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].plane.normal.x, solid.polygons[i].plane.normal.x);
}

TEST(bsp_node, polygons_without_area_do_not_enter) {
    std::vector<polygon_t> polygons{polygon({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}})};
    EXPECT_TRUE(bsp_node_t(polygons).empty());
}

}  // namespace
