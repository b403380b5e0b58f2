/*
 * Builds meshes of boxes, frustums and tetrahedra and compares their corners, faces, colours and
 * volumes with values worked out by hand. Parameters are wrapped in a geometry handle, each mesh()
 * call evaluates them afresh, and the checks run on the resulting polygons. The signed volume does
 * double duty: its size checks the shape, and its sign checks that faces are wound outward. The
 * last tests cover faces and colours that cannot be built and an instance without parameters.
 */
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/geometry/geometries.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/scattering/geometry/geometry_h.h"

namespace {

using namespace geometry_test;
using csg_test::expect_bounds;
using csg_test::in_box;
using csg_test::signed_volume;
using ulvane::scattering::geometry::geometry_h;
using ulvane::scattering::geometry::make_box_geometry;
using ulvane::scattering::geometry::make_pyramid_geometry;

// The tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1); its faces wound counter-clockwise seen
// from outside unless `inward`.
geometry_t tetrahedron(std::vector<std::vector<std::size_t>> faces, std::string color = "FF0000") {
    // Position and angles are all zero, so the mesh reproduces these coordinates exactly and tests
    // can compare with zero tolerance. The index lists alone decide which way the faces look.
    std::vector<vertex_t> vertices{at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(0, 0, 1)};
    return geometry_t(std::make_unique<geometry_h<geometry_t>>(std::move(vertices), std::move(faces), color,
                                                               at(0, 0, 0), constant(0), constant(0), constant(0)));
}

// For example {0, 2, 1} runs (0,0,0), (0,1,0), (1,0,0); the cross product of its edges points
// along -z, away from the solid.
const std::vector<std::vector<std::size_t>> outward_faces{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

TEST(polyhedron_geometry, box_has_six_outward_faces_at_the_half_widths) {
    const csg_t solid = mesh(box(2, 4, 6));
    ASSERT_EQ(solid.polygons.size(), 6u);
    for (const polygon_t& p : solid.polygons) {
        ASSERT_EQ(p.vertices.size(), 4u);
        for (const auto& v : p.vertices) {
            // Exact comparison works because halving 2, 4 and 6 is exact and nothing is turned.
            EXPECT_EQ(std::abs(v.pos.x), 1.0);
            EXPECT_EQ(std::abs(v.pos.y), 2.0);
            EXPECT_EQ(std::abs(v.pos.z), 3.0);
            // Flat faces carry no normals at their corners, unlike the sphere's vertices.
            EXPECT_FALSE(v.has_normal);
        }
    }
    expect_bounds(solid, [](const vector_t& p) { return in_box(p, {-1, -2, -3}, {1, 2, 3}); });
    EXPECT_DOUBLE_EQ(signed_volume(solid), 48.0);
}

TEST(polyhedron_geometry, colour_name_and_notes) {
    const geometry_t geometry = make_box_geometry(constant(1), constant(1), constant(1), "00FF00", "my box",
                                                  "some notes", at(0, 0, 0), constant(0), constant(0), constant(0));
    EXPECT_EQ(geometry.get_name(), "my box");
    EXPECT_EQ(geometry.get_notes(), "some notes");
    // The cast to a reference throws unless the box builder made a general polyhedron; there is no
    // separate box class to look for.
    const auto& handler = dynamic_cast<const geometry_h<geometry_t>&>(*geometry.getp());
    EXPECT_EQ(handler.color().get_string_value(), "00FF00");
    for (const polygon_t& p : mesh(geometry).polygons) {
        EXPECT_EQ(p.color.r, 0.0f);
        EXPECT_EQ(p.color.g, 1.0f);
        EXPECT_EQ(p.color.b, 0.0f);
    }
}

// The frustum is a prismatoid: V = h/6 (A_bottom + 4 A_middle + A_top), exactly.
TEST(polyhedron_geometry, frustum_volumes_follow_the_prismatoid_formula) {
    struct row {
        double wx_bot, wx_top, wy_bot, wy_top, height;
    };
    // The rows cover a general frustum, a plain box, a top shrunk to a point, a solid that widens
    // upward, and one that narrows in x while widening in y.
    for (const row& r :
         {row{2, 1, 4, 1, 3}, row{2, 2, 3, 3, 1}, row{3, 0, 2, 0, 6}, row{1, 4, 2, 5, 2}, row{2, 0.5, 2, 3, 1.5}}) {
        SCOPED_TRACE(testing::Message() << r.wx_bot << " " << r.wx_top << " " << r.wy_bot << " " << r.wy_top);
        const csg_t solid = mesh(make_pyramid_geometry(constant(r.wx_bot), constant(r.wx_top), constant(r.wy_bot),
                                                       constant(r.wy_top), constant(r.height), "FF0000", "Pyramid", "",
                                                       at(0, 0, 0), constant(0), constant(0), constant(0)));
        // Holds for the row with zero top widths too: the collapsed top face stays in the mesh as
        // a polygon.
        ASSERT_EQ(solid.polygons.size(), 6u);
        // The cross-section at half height has the mean of both widths. For the first row it is
        // 1.5 * 2.5 = 3.75, so the volume is 3/6 * (8 + 15 + 1) = 12.
        const double middle = (r.wx_bot + r.wx_top) / 2 * (r.wy_bot + r.wy_top) / 2;
        const double expected = r.height / 6 * (r.wx_bot * r.wy_bot + 4 * middle + r.wx_top * r.wy_top);
        // The tolerance scales with the expected volume, so it is a relative error for each row.
        EXPECT_NEAR(signed_volume(solid), expected, 1e-13 * expected);
    }
}

TEST(polyhedron_geometry, frustum_bottom_face_spans_the_bottom_widths) {
    const csg_t solid =
        mesh(make_pyramid_geometry(constant(2), constant(1), constant(4), constant(1), constant(3), "FF0000", "Pyramid",
                                   "", at(0, 0, 0), constant(0), constant(0), constant(0)));
    // Relies on the builder emitting the bottom as its third face; reordering the faces there
    // breaks this test.
    const polygon_t& bottom = solid.polygons[2];
    // Clockwise seen from above, which makes the normal point down. The height of 3 is centred on
    // the position, so the bottom lies at z = -1.5.
    const vector_t expected[] = {{-1, -2, -1.5}, {-1, 2, -1.5}, {1, 2, -1.5}, {1, -2, -1.5}};
    ASSERT_EQ(bottom.vertices.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) expect_near(bottom.vertices[k].pos, expected[k], 0.0);
    expect_near(bottom.plane.normal, {0, 0, -1}, 0.0);
    const extent_t e = extent(solid);
    expect_near(e.lo, {-1, -2, -1.5}, 0.0);
    expect_near(e.hi, {1, 2, 1.5}, 0.0);
}

TEST(polyhedron_geometry, width_change_is_seen_at_the_next_build) {
    const parameter_t wx = free_parameter(2, "wx");
    const parameter_t height = free_parameter(3, "h");
    const geometry_t geometry = make_box_geometry(wx, constant(4), constant(6), "FF0000", "Box", "", at(0, 0, 0),
                                                  constant(0), constant(0), constant(0));
    EXPECT_DOUBLE_EQ(signed_volume(mesh(geometry)), 48.0);
    set(wx, 5);
    // No rebuild is requested: the next mesh reads wx = 5 and gives 5 * 4 * 6 = 120, spread evenly
    // to 2.5 on either side.
    const csg_t wider = mesh(geometry);
    EXPECT_DOUBLE_EQ(signed_volume(wider), 120.0);
    EXPECT_EQ(extent(wider).hi.x, 2.5);
    EXPECT_EQ(extent(wider).lo.x, -2.5);

    const geometry_t pyramid =
        make_pyramid_geometry(constant(2), constant(0), constant(2), constant(0), height, "FF0000", "Pyramid", "",
                              at(0, 0, 0), constant(0), constant(0), constant(0));
    // With zero top widths this is a true pyramid: 2 * 2 * 3 / 3 = 4. Doubling the height doubles
    // the volume and lifts the apex to 6 / 2 = 3.
    EXPECT_DOUBLE_EQ(signed_volume(mesh(pyramid)), 4.0);
    set(height, 6);
    EXPECT_DOUBLE_EQ(signed_volume(mesh(pyramid)), 8.0);
    EXPECT_EQ(extent(mesh(pyramid)).hi.z, 3.0);
}

TEST(polyhedron_geometry, vertices_are_turned_then_moved_to_the_position) {
    const parameter_t alpha = free_parameter(90, "alpha");
    const parameter_t x = free_parameter(1, "x");
    const geometry_t geometry =
        make_box_geometry(constant(2), constant(4), constant(6), "FF0000", "Box", "",
                          vertex_t(x, constant(2), constant(3)), alpha, constant(0), constant(0));
    // A quarter turn about z takes (x, y) to (-y, x): the box spans 4 in x and 2 in y.
    csg_t solid = mesh(geometry);
    // Centred on (1, 2, 3), the turned box covers 1 - 2 to 1 + 2 in x and 2 - 1 to 2 + 1 in y.
    // Moving before turning would instead put the centre at (-2, 1, 3).
    expect_bounds(solid, [](const vector_t& p) { return in_box(p, {-1, 1, 0}, {3, 3, 6}); });
    EXPECT_NEAR(signed_volume(solid), 48.0, 1e-12);

    set(x, -1);
    set(alpha, 0);
    solid = mesh(geometry);
    expect_bounds(solid, [](const vector_t& p) { return in_box(p, {-2, 0, 0}, {0, 4, 6}); });

    // Any turn keeps the distances from the position and the outward orientation.
    const geometry_t turned = make_box_geometry(constant(2), constant(4), constant(6), "FF0000", "Box", "", at(1, 2, 3),
                                                constant(30), constant(-45), constant(60));
    const csg_t turned_solid = mesh(turned);
    EXPECT_NEAR(signed_volume(turned_solid), 48.0, 1e-12);
    for (const polygon_t& p : turned_solid.polygons) {
        for (const auto& v : p.vertices) {
            const vector_t local{v.pos.x - 1, v.pos.y - 2, v.pos.z - 3};
            // Each corner is (±1, ±2, ±3) from the centre before turning, so its squared distance
            // stays 14 whatever the angles.
            EXPECT_NEAR(local.x * local.x + local.y * local.y + local.z * local.z, 1 + 4 + 9, 1e-12);
        }
    }
}

TEST(polyhedron_geometry, faces_keep_their_order_and_winding) {
    const csg_t solid = mesh(tetrahedron(outward_faces));
    ASSERT_EQ(solid.polygons.size(), 4u);
    EXPECT_NEAR(signed_volume(solid), 1.0 / 6, 1e-15);
    // Face 3 is {1, 2, 3}, so it must start at vertex 1 and go on to vertex 2.
    expect_near(solid.polygons[3].vertices[0].pos, {1, 0, 0}, 0.0);
    expect_near(solid.polygons[3].vertices[1].pos, {0, 1, 0}, 0.0);

    // Inward windings stay inward: nothing re-orients a polyhedron.
    const csg_t inward = mesh(tetrahedron({{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}));
    EXPECT_NEAR(signed_volume(inward), -1.0 / 6, 1e-15);
}

// Vertices without faces are accepted and give an empty mesh, not an error.
TEST(polyhedron_geometry, without_faces_the_solid_is_empty) { EXPECT_TRUE(mesh(tetrahedron({})).polygons.empty()); }

TEST(polyhedron_geometry, bad_faces_and_colours_are_refused) {
    // Faces and vertices are counted from 0, so the message's face 1 is the second list, and 7 is
    // beyond the last valid index 3.
    EXPECT_EQ(error_of([] {
                  mesh(tetrahedron({{0, 2, 1}, {0, 1, 7}}));
              }),
              "face 1 refers to vertex 7, but the polyhedron has 4 vertices");
    EXPECT_EQ(error_of([] { mesh(tetrahedron({{0, 2, 1}, {0, 1}})); }), "wrong number of vertices, expected >=3");
    // Written out instead of using error_of so that the exception type is checked as well; FAIL is
    // reached only if nothing was thrown.
    try {
        mesh(tetrahedron(outward_faces, "#xyz"));
        FAIL() << "a colour without hexadecimal digits was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoul argument");
    }
}

TEST(polyhedron_geometry, default_instance_fails_clearly_when_built) {
    // Has neither vertices nor parameters, yet building it must raise the empty-handle error and
    // not return an empty mesh as the tetrahedron without faces does.
    const geometry_h<geometry_t> empty;
    expect_empty_handle_error([&] { empty.build_mesh(); });
}

}  // namespace
