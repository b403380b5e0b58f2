/*
 * Turns solids into vertex, face and normal lists and checks how corners are shared between faces.
 * Each test passes a solid to a small wrapper, which runs the conversion on construction and keeps
 * the three lists and the returned count for inspection. The expected indices depend on the order
 * of the polygons and of their corners, because a position gets its number when it first appears.
 */
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"
#include "ulvane/scattering/csg/csg_t.h"

namespace {

using namespace ulvane::scattering::csg;
using namespace csg_test;

// The lists start with junk and the count with -1, so a conversion that appended to its outputs or
// left them untouched would show up in every test that checks their sizes.
struct indexed_t {
    std::vector<vector_t> vertices{{9, 9, 9}};
    std::vector<std::vector<std::size_t>> faces{{7}};
    std::vector<vector_t> normals{{9, 9, 9}};
    std::int64_t references = -1;
    explicit indexed_t(const csg_t& solid) { references = solid.build_indexed_mesh(vertices, faces, normals); }
};

TEST(build_indexed_mesh, unit_cube) {
    const indexed_t mesh(cube(0, 0, 0, 1));
    // The count is of face corners, not of distinct vertices: 6 faces with 4 corners each.
    EXPECT_EQ(mesh.references, 24);
    const std::vector<vector_t> vertices{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0},
                                         {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}};
    ASSERT_EQ(mesh.vertices.size(), vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_NEAR(mesh.vertices[i].x, vertices[i].x, 1e-15) << i;
        EXPECT_NEAR(mesh.vertices[i].y, vertices[i].y, 1e-15) << i;
        EXPECT_NEAR(mesh.vertices[i].z, vertices[i].z, 1e-15) << i;
    }
    // The first two faces introduce vertices 0 to 3 and 4 to 7; the other four only reuse them.
    const std::vector<std::vector<std::size_t>> faces{{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 4, 7, 1},
                                                      {3, 2, 6, 5}, {0, 3, 5, 4}, {1, 7, 6, 2}};
    EXPECT_EQ(mesh.faces, faces);
    const std::vector<vector_t> normals{{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    ASSERT_EQ(mesh.normals.size(), normals.size());
    for (std::size_t i = 0; i < normals.size(); ++i) {
        EXPECT_DOUBLE_EQ(mesh.normals[i].x, normals[i].x) << i;
        EXPECT_DOUBLE_EQ(mesh.normals[i].y, normals[i].y) << i;
        EXPECT_DOUBLE_EQ(mesh.normals[i].z, normals[i].z) << i;
    }
}

TEST(build_indexed_mesh, positions_alike_to_ten_decimals_merge) {
    const double a = 0.1, b = 0.1 + 1e-12;
    // Nine corners reduce to six vertices: the second triangle reuses 0 and 2 and adds 3, the
    // third reuses 3 and adds 4 and 5.
    const indexed_t mesh(
        csg_t({polygon({{a, a, a}, {1, 0, 0}, {0, 1, 0}}), polygon({{b, b, b}, {0, 1, 0}, {-0.0, 0, 1}}),
               polygon({{0, 1e-12, 1}, {0, 0, 2}, {-1e-12, 1, 2}})}));
    EXPECT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(mesh.faces[1][0], 0u);
    EXPECT_EQ(mesh.faces[2][0], 3u);  // (0, 1e-12, 1) and (-0, 0, 1) print alike
}

TEST(build_indexed_mesh, coordinates_are_rounded_to_ten_decimals) {
    const double third = 1.0 / 3.0;
    const indexed_t mesh(csg_t({polygon({{third, 0, 0}, {1, 0, 0}, {0, 1, 0}})}));
    // 1/3 + 1.23456789 is 1.56790122333..., or 1.5679012233 to ten decimals; taking the shift off
    // again leaves about 0.3333333333. The comparison is exact, so rounding 1/3 without the shift
    // could differ in the last bits.
    const double printed = std::strtod("1.5679012233", nullptr) - 1.23456789;
    EXPECT_EQ(mesh.vertices[0].x, printed);
    EXPECT_NE(mesh.vertices[0].x, third);
}

TEST(build_indexed_mesh, empty_solid_clears_the_outputs) {
    // The braces matter: with parentheses this line would declare a function.
    const indexed_t mesh{csg_t()};
    EXPECT_EQ(mesh.references, 0);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.faces.empty());
    EXPECT_TRUE(mesh.normals.empty());
}

TEST(build_indexed_mesh, polygon_without_area_gets_a_zero_normal) {
    const indexed_t mesh(csg_t({polygon({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}})}));
    // The three equal corners still count as three references although they share one vertex, and
    // the face keeps a normal entry of zeros instead of a division by zero length.
    EXPECT_EQ(mesh.references, 3);
    EXPECT_EQ(mesh.vertices.size(), 1u);
    EXPECT_EQ(mesh.normals[0].x, 0.0);
    EXPECT_EQ(mesh.normals[0].y, 0.0);
    EXPECT_EQ(mesh.normals[0].z, 0.0);
}

TEST(build_indexed_mesh, every_index_lies_below_the_vertex_count) {
    // The last cube spans z from -1 to -0.6, apart from the notched cube above it, so the mesh
    // covers two separate pieces.
    const csg_t solid = cube(0, 0, 0, 2).subtract(cube(1, 1, 1, 2)).unite(cube(0.3, 0.3, -1, 0.4));
    const indexed_t mesh(solid);
    std::int64_t references = 0;
    for (const auto& face : mesh.faces) {
        for (std::size_t index : face) EXPECT_LT(index, mesh.vertices.size());
        references += static_cast<std::int64_t>(face.size());
    }
    EXPECT_EQ(references, mesh.references);
    EXPECT_EQ(mesh.faces.size(), solid.polygons.size());
}

}  // namespace
