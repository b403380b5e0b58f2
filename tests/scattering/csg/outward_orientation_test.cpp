/*
 * Flips faces of known solids and checks that reorientation brings back the original winding and
 * normals. The reference solids are already outward, so they serve both as input that must stay
 * unchanged and as the expected result after some or all of their faces were turned. Further tests
 * build polygon lists by hand, for walls that point the wrong way, faces that coincide, and input
 * with nothing to orient.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/csg/rotation.h"

namespace {

using namespace ulvane::scattering::csg;
using namespace csg_test;

// Compares by position in the list and without tolerance, so reorientation may neither reorder
// polygons nor recompute coordinates. A face turned twice must also start at the same vertex
// again.
void expect_same_faces(const csg_t& actual, const csg_t& expected) {
    ASSERT_EQ(actual.polygons.size(), expected.polygons.size());
    for (std::size_t i = 0; i < actual.polygons.size(); ++i) {
        const polygon_t &p = actual.polygons[i], &q = expected.polygons[i];
        ASSERT_EQ(p.vertices.size(), q.vertices.size()) << i;
        for (std::size_t k = 0; k < p.vertices.size(); ++k) {
            EXPECT_EQ(p.vertices[k].pos.x, q.vertices[k].pos.x) << i;
            EXPECT_EQ(p.vertices[k].pos.y, q.vertices[k].pos.y) << i;
            EXPECT_EQ(p.vertices[k].pos.z, q.vertices[k].pos.z) << i;
        }
        EXPECT_EQ(p.plane.normal.x, q.plane.normal.x) << i;
        EXPECT_EQ(p.plane.normal.y, q.plane.normal.y) << i;
        EXPECT_EQ(p.plane.normal.z, q.plane.normal.z) << i;
    }
}

// Takes the solid by value, so the caller's copy stays unrotated. The angles tilt the faces away
// from the axes, which keeps the tests from passing on axis-aligned planes alone.
csg_t rotated(csg_t solid) {
    for (polygon_t& p : solid.polygons) {
        for (vertex_t& v : p.vertices) v.pos = rotate_by_angles(v.pos, 33, -71, 12);
        // Has to follow the loop over the vertices, or the plane would still describe the old
        // position.
        p.update_plane();
    }
    return solid;
}

// Outward solids whose centre of face centroids lies outside some face planes' inner side.
std::vector<std::pair<std::string, csg_t>> outward_solids() {
    const csg_t l_shape = box({0, 0, 0}, {2, 1, 1}).unite(box({0, 0, 0}, {1, 2, 1}));
    // The cavity walls have normals pointing towards the centre (1, 1, 1), since outward means out
    // of the material. A rule that turns faces away from the centre would get them wrong.
    const csg_t hollow = cube(0, 0, 0, 2).subtract(cube(0.5, 0.5, 0.5, 1));
    // In the case of the cube inside the cavity, a ray in +x from the inner cube's face at 1.25
    // meets the cavity wall at 1.5 and the outer wall at 2. Two crossings, an even number, mean
    // that the face looks out of the material.
    return {{"disjoint cubes", cube(0, 0, 0, 1).unite(cube(3, 0, 0, 1))},
            {"touching cubes", cube(0, 0, 0, 1).unite(cube(1, 0, 0, 1))},
            {"cube with cavity", hollow},
            {"corner cut off", cube(0, 0, 0, 2).subtract(cube(1, 1, 1, 2))},
            {"L-shape", l_shape},
            {"rotated cube with cavity", rotated(hollow)},
            {"rotated L-shape", rotated(l_shape)},
            {"cube with cavity holding a cube", hollow.unite(cube(0.75, 0.75, 0.75, 0.5))},
            {"overlapping balls", sphere(1.0, 24, 12).unite(sphere(0.8, 24, 12, {0.7, 0.2, 0.1}))}};
}

TEST(orient_polygons_outward, keeps_outward_solids_as_they_are) {
    for (const auto& [name, solid] : outward_solids()) {
        SCOPED_TRACE(name);
        csg_t oriented = solid;
        oriented.orient_polygons_outward();
        expect_same_faces(oriented, solid);
    }
}

TEST(orient_polygons_outward, turns_inward_faces_back) {
    for (const auto& [name, solid] : outward_solids()) {
        // Pattern 0 turns all faces, 1 every second and 2 every third, starting with the first.
        // With all of them turned, neighbours agree with each other, so consistency alone cannot
        // reveal the error.
        for (int pattern : {0, 1, 2}) {
            SCOPED_TRACE(name + " pattern " + std::to_string(pattern));
            csg_t turned = solid;
            for (std::size_t i = 0; i < turned.polygons.size(); ++i) {
                if (pattern == 0 || i % (pattern + 1) == 0) turned.polygons[i].flip();
            }
            turned.orient_polygons_outward();
            expect_same_faces(turned, solid);
        }
    }
}

TEST(orient_polygons_outward, gives_the_shell_volume_of_a_cube_with_an_inverted_cavity) {
    csg_t solid = cube(0, 0, 0, 3);
    for (const polygon_t& p : cube(1, 1, 1, 1).polygons) solid.polygons.push_back(p);  // cavity walls facing out of it
    solid.orient_polygons_outward();
    // As given, both cubes count positive, 27 + 1 = 28; once the cavity walls are turned the
    // volume is 27 - 1 = 26.
    EXPECT_NEAR(signed_volume(solid), 26.0, 1e-12);
    expect_bounds(solid, [](const vector_t& p) {
        return in_box(p, {0, 0, 0}, {3, 3, 3}) && !in_box(p, {1, 1, 1}, {2, 2, 2});
    });
}

TEST(orient_polygons_outward, turns_an_inverted_cube_outward) {
    csg_t solid = cube(0, 0, 0, 1);
    // This makes the signed volume -1, so the check below fails if the faces stay as they are.
    for (polygon_t& p : solid.polygons) p.flip();
    solid.orient_polygons_outward();
    EXPECT_NEAR(signed_volume(solid), 1.0, 1e-15);
}

TEST(orient_polygons_outward, leaves_a_face_alone_when_every_ray_starts_on_another_face) {
    // Two cubes given face to face: each shared face lies on the other and no ray from it
    // is sure; all other faces are turned outward.
    csg_t given = cube(0, 0, 0, 1);
    for (const polygon_t& p : cube(1, 0, 0, 1).polygons) given.polygons.push_back(p);
    csg_t solid = given;
    // The untouched copy in given remains the reference for the signs below.
    for (polygon_t& p : solid.polygons) p.flip();
    solid.orient_polygons_outward();
    for (std::size_t i = 0; i < solid.polygons.size(); ++i) {
        const bool shared = i == 1 || i == 6;  // the +x face of the first, the -x face of the second
        // A sign of -1 means the face is still flipped. Where it multiplies a zero component the
        // result is -0.0, which compares equal to 0.0.
        const double sign = shared ? -1.0 : 1.0;
        EXPECT_EQ(solid.polygons[i].plane.normal.x, sign * given.polygons[i].plane.normal.x) << i;
        EXPECT_EQ(solid.polygons[i].plane.normal.y, sign * given.polygons[i].plane.normal.y) << i;
        EXPECT_EQ(solid.polygons[i].plane.normal.z, sign * given.polygons[i].plane.normal.z) << i;
    }
}

TEST(orient_polygons_outward, empty_and_flat_solids_are_left_as_they_are) {
    csg_t empty;
    empty.orient_polygons_outward();
    EXPECT_TRUE(empty.polygons.empty());
    // Three equal points span no plane, so there is no side to choose; the polygon must stay in
    // the list rather than be dropped.
    csg_t flat({polygon({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}})});
    flat.orient_polygons_outward();
    EXPECT_EQ(flat.polygons.size(), 1u);
}

}  // namespace
