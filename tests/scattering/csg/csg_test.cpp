#include "ulvane/scattering/csg/csg_t.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/csg/test_solids.h"
#include "support/error_of.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace ulvane::scattering::csg;
using namespace csg_test;

using operation_t = csg_t (csg_t::*)(const csg_t&) const;
constexpr operation_t unite = &csg_t::unite;
constexpr operation_t subtract = &csg_t::subtract;
constexpr operation_t intersect = &csg_t::intersect;

csg_t l_shape() { return box({0, 0, 0}, {2, 1, 1}).unite(box({0, 0, 0}, {1, 2, 1})); }
bool in_l_shape(const vector_t& p) { return in_box(p, {0, 0, 0}, {2, 1, 1}) || in_box(p, {0, 0, 0}, {1, 2, 1}); }
csg_t notch_cube() { return cube(1.4, 1.4, 0.4, 0.2); }
bool in_notch_cube(const vector_t& p) { return in_box(p, {1.4, 1.4, 0.4}, {1.6, 1.6, 0.6}); }
csg_t hollow_cube() { return cube(0, 0, 0, 2).subtract(cube(0.5, 0.5, 0.5, 1)); }

struct boolean_case {
    std::string name;
    csg_t a, b;
    operation_t operation;
    double volume;
    region_t inside;
};

std::vector<boolean_case> boolean_cases() {
    auto a = [](const vector_t& p) { return in_box(p, {0, 0, 0}, {2, 2, 2}); };
    auto b = [](const vector_t& p) { return in_box(p, {1, 1, 1}, {3, 3, 3}); };
    auto cavity = [](const vector_t& p) {
        return in_box(p, {0, 0, 0}, {2, 2, 2}) && !in_box(p, {0.5, 0.5, 0.5}, {1.5, 1.5, 1.5});
    };
    auto inner = [](const vector_t& p) { return in_box(p, {0.5, 0.5, -1}, {1.5, 1.5, 2}); };
    return {
        {"overlapping union", cube(0, 0, 0, 2), cube(1, 1, 1, 2), unite, 15,
         [=](const vector_t& p) { return a(p) || b(p); }},
        {"overlapping difference", cube(0, 0, 0, 2), cube(1, 1, 1, 2), subtract, 7,
         [=](const vector_t& p) { return a(p) && !b(p); }},
        {"overlapping intersection", cube(0, 0, 0, 2), cube(1, 1, 1, 2), intersect, 1,
         [=](const vector_t& p) { return a(p) && b(p); }},
        {"disjoint union", cube(0, 0, 0, 1), cube(3, 0, 0, 1), unite, 2,
         [](const vector_t& p) {
             return in_box(p, {0, 0, 0}, {1, 1, 1}) || in_box(p, {3, 0, 0}, {4, 1, 1});
         }},
        {"touching union", cube(0, 0, 0, 1), cube(1, 0, 0, 1), unite, 2,
         [](const vector_t& p) {
             return in_box(p, {0, 0, 0}, {2, 1, 1});
         }},
        {"cavity", cube(0, 0, 0, 2), cube(0.5, 0.5, 0.5, 1), subtract, 7, cavity},
        {"filled cavity", hollow_cube(), cube(0.5, 0.5, 0.5, 1), unite, 8, a},
        {"L by union", box({0, 0, 0}, {2, 1, 1}), box({0, 0, 0}, {1, 2, 1}), unite, 3, in_l_shape},
        {"L by difference", box({0, 0, 0}, {2, 2, 1}), box({1, 1, -1}, {3, 3, 2}), subtract, 3, in_l_shape},
        {"L by flush difference", box({0, 0, 0}, {2, 2, 1}), box({1, 1, 0}, {2, 2, 1}), subtract, 3, in_l_shape},
        {"L intersected", l_shape(), box({0.5, 0.5, -1}, {1.5, 1.5, 2}), intersect, 0.75,
         [=](const vector_t& p) { return in_l_shape(p) && inner(p); }},
        {"contained difference", cube(1, 1, 1, 1), cube(0, 0, 0, 3), subtract, 0,
         [](const vector_t&) { return false; }},
        {"disjoint intersection", cube(0, 0, 0, 1), cube(3, 0, 0, 1), intersect, 0,
         [](const vector_t&) { return false; }},
        // Boxes that overlap while the surfaces stay apart: the cube lies in the notch of the L
        // or deep inside the other cube.
        {"cube in the notch of an L", l_shape(), notch_cube(), unite, 3 + 0.008,
         [](const vector_t& p) { return in_l_shape(p) || in_notch_cube(p); }},
        {"cube in the notch of an L, intersected", l_shape(), notch_cube(), intersect, 0,
         [](const vector_t&) { return false; }},
        {"L less a cube in its notch", l_shape(), notch_cube(), subtract, 3, in_l_shape},
        {"cube deep inside, intersected", cube(0, 0, 0, 2), cube(0.9, 0.9, 0.9, 0.2), intersect, 0.008,
         [](const vector_t& p) {
             return in_box(p, {0.9, 0.9, 0.9}, {1.1, 1.1, 1.1});
         }},
        {"cube deep inside, subtracted from", cube(0.9, 0.9, 0.9, 0.2), cube(0, 0, 0, 2), subtract, 0,
         [](const vector_t&) { return false; }},
    };
}

TEST(csg_boolean, volumes_and_outward_faces) {
    for (const boolean_case& c : boolean_cases()) {
        SCOPED_TRACE(c.name);
        const csg_t result = (c.a.*c.operation)(c.b);
        EXPECT_NEAR(signed_volume(result), c.volume, 1e-12);
        expect_bounds(result, c.inside);
    }
}

TEST(csg_boolean, disjoint_union_keeps_all_twelve_faces) {
    EXPECT_EQ(cube(0, 0, 0, 1).unite(cube(3, 0, 0, 1)).polygons.size(), 12u);
}

TEST(csg_boolean, operands_stay_unchanged) {
    const csg_t a = cube(0, 0, 0, 2);
    const csg_t b = cube(1, 1, 1, 2);
    for (operation_t operation : {unite, subtract, intersect}) {
        (a.*operation)(b);
        ASSERT_EQ(a.polygons.size(), 6u);
        ASSERT_EQ(b.polygons.size(), 6u);
        EXPECT_DOUBLE_EQ(signed_volume(a), 8.0);
        EXPECT_DOUBLE_EQ(signed_volume(b), 8.0);
        EXPECT_EQ(b.polygons[0].vertices[0].pos.x, 1.0);
    }
}

TEST(csg_boolean, pieces_keep_the_colour_of_their_operand) {
    const color_t red{1, 0, 0}, blue{0, 0, 1};
    const csg_t result = box({0, 0, 0}, {2, 2, 2}, red).unite(box({1, 1, 1}, {3, 3, 3}, blue));
    int reds = 0, blues = 0;
    for (const polygon_t& p : result.polygons) {
        const bool is_blue = p.color.b == 1.0f && p.color.r == 0.0f;
        const bool is_red = p.color.r == 1.0f && p.color.b == 0.0f;
        ASSERT_TRUE(is_red || is_blue);
        // Blue pieces lie on the second box's faces, red ones on the first's.
        const double w = p.plane.w;
        EXPECT_TRUE(is_blue ? (w == 3.0 || w == -1.0) : (w == 2.0 || w == 0.0)) << w;
        (is_blue ? blues : reds) += 1;
    }
    EXPECT_GT(reds, 0);
    EXPECT_GT(blues, 0);
}

TEST(csg_boolean, operand_without_polygons_is_the_empty_solid) {
    const csg_t empty;
    const csg_t a = cube(0, 0, 0, 2);
    const struct {
        const csg_t &first, &second;
        operation_t operation;
        double volume;
        std::size_t polygons;
    } cases[] = {
        {empty, a, unite, 8, 6},     {a, empty, unite, 8, 6},     {empty, empty, unite, 0, 0},
        {empty, a, subtract, 0, 0},  {a, empty, subtract, 8, 6},  {empty, empty, subtract, 0, 0},
        {empty, a, intersect, 0, 0}, {a, empty, intersect, 0, 0}, {empty, empty, intersect, 0, 0},
    };
    for (const auto& c : cases) {
        const csg_t result = (c.first.*c.operation)(c.second);
        EXPECT_EQ(result.polygons.size(), c.polygons);
        EXPECT_DOUBLE_EQ(signed_volume(result), c.volume);
    }
}

// Surfaces that enclose no volume act as the empty solid wherever they lie, inside the other
// operand, outside it or across it.
TEST(csg_boolean, operand_enclosing_no_volume_is_the_empty_solid) {
    const csg_t square({polygon({{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}})});
    csg_t two_sided = square;
    two_sided.polygons.push_back(square.polygons[0]);
    two_sided.polygons.back().flip();
    const struct {
        const char* name;
        csg_t flat;
    } flats[] = {
        {"collinear points", csg_t({polygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})})},
        {"square far outside", square},
        {"two-sided square", two_sided},
        {"square across the cube", csg_t({polygon({{-1, -1, 1}, {3, -1, 1}, {3, 3, 1}, {-1, 3, 1}})})},
        {"box of thickness 0 outside", box({5, 5, 5}, {6, 6, 5})},
        {"box of thickness 0 inside", box({0.5, 0.5, 1}, {1.5, 1.5, 1})},
        {"box thinner than the tolerance", box({0.5, 0.5, 1}, {1.5, 1.5, 1 + 5e-11})},
        {"tilted two-sided square", csg_t({polygon({{5, 0, 0}, {6, 0, 1}, {6, 1, 1}, {5, 1, 0}}),
                                           polygon({{5, 1, 0}, {6, 1, 1}, {6, 0, 1}, {5, 0, 0}})})},
    };
    const csg_t a = cube(0, 0, 0, 2);
    for (const auto& f : flats) {
        SCOPED_TRACE(f.name);
        const struct {
            const csg_t &first, &second;
            operation_t operation;
            std::size_t polygons;
        } cases[] = {{f.flat, a, unite, 6},    {a, f.flat, unite, 6},     {f.flat, a, subtract, 0},
                     {a, f.flat, subtract, 6}, {f.flat, a, intersect, 0}, {a, f.flat, intersect, 0}};
        for (const auto& c : cases) {
            const csg_t result = (c.first.*c.operation)(c.second);
            EXPECT_EQ(result.polygons.size(), c.polygons);
            EXPECT_DOUBLE_EQ(signed_volume(result), c.polygons == 0 ? 0.0 : 8.0);
        }
    }
}

TEST(csg_boolean, a_box_just_thicker_than_the_tolerance_is_a_solid) {
    const csg_t thin = box({5, 5, 5}, {6, 6, 5 + 1e-9});
    const csg_t result = cube(0, 0, 0, 2).unite(thin);
    EXPECT_EQ(result.polygons.size(), 12u);
    EXPECT_NEAR(signed_volume(result), 8 + 1e-9, 1e-13);
}

TEST(csg_boolean, polygons_without_area_are_left_out) {
    csg_t a = cube(0, 0, 0, 2);
    a.polygons.push_back(polygon({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
    const csg_t result = a.unite(cube(1, 1, 1, 2));
    EXPECT_NEAR(signed_volume(result), 15, 1e-12);
    for (const polygon_t& p : result.polygons) EXPECT_TRUE(p.plane.has_direction());
}

// The complement of the empty solid is all of space, not the empty solid again; only a surface
// could tell them apart, and it has none.
TEST(csg_boolean, complement_of_the_empty_solid_is_all_of_space) {
    const csg_t nothing = cube(0, 0, 0, 1).intersect(cube(3, 0, 0, 1));
    ASSERT_TRUE(nothing.polygons.empty());
    ASSERT_FALSE(nothing.is_whole_space());
    const csg_t space = nothing.inverse();
    EXPECT_TRUE(space.is_whole_space());
    EXPECT_TRUE(space.polygons.empty());
    // The complement of the union of the complements of two disjoint cubes: the complement of
    // their empty intersection.
    const csg_t also_space = cube(0, 0, 0, 1).inverse().unite(cube(3, 0, 0, 1).inverse());
    EXPECT_TRUE(also_space.is_whole_space());
    // A surface that encloses no volume is the empty solid; its complement all of space.
    EXPECT_TRUE(csg_t({polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})}).inverse().is_whole_space());

    const csg_t a = cube(0, 0, 0, 1);
    const struct {
        const char* name;
        csg_t result;
        bool whole_space;
        double volume;  // signed: the complement of a cube has its volume negated
        std::size_t polygons;
    } cases[] = {
        {"cube minus space", a.subtract(space), false, 0, 0},
        {"cube minus the other space", a.subtract(also_space), false, 0, 0},
        {"cube and space", a.intersect(space), false, 1, 6},
        {"space and cube", space.intersect(a), false, 1, 6},
        {"space minus cube", space.subtract(a), false, -1, 6},
        {"cube or space", a.unite(space), true, 0, 0},
        {"space or cube", space.unite(a), true, 0, 0},
        {"space and space", space.intersect(also_space), true, 0, 0},
        {"space minus space", space.subtract(space), false, 0, 0},
        {"complement of space", space.inverse(), false, 0, 0},
        {"cube minus its complement", a.subtract(a.inverse()), false, 1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.is_whole_space(), c.whole_space);
        EXPECT_EQ(c.result.polygons.size(), c.polygons);
        EXPECT_NEAR(signed_volume(c.result), c.volume, 1e-15);
    }
}

TEST(csg_boolean, all_of_space_has_no_mesh) {
    const csg_t space = cube(0, 0, 0, 1).unite(csg_t::whole_space());
    std::vector<vector_t> vertices, normals;
    std::vector<std::vector<std::size_t>> faces;
    EXPECT_EQ(error_of<ulvane::ulvane_exc>([&] { space.build_indexed_mesh(vertices, faces, normals); }),
              "indexed mesh: the solid is all of space (the complement of an empty solid), which has no surface");
    EXPECT_EQ(csg_t().build_indexed_mesh(vertices, faces, normals), 0);
}

// Chains of overlapping solids, one at a time: each union meets only the end of the chain, and
// the polygons beyond it pass through whole.
TEST(csg_boolean, union_chains) {
    // Unit cubes 0.8 apart in x, stepping in y: each overlaps the next in a box 0.2 wide.
    const auto step = [](int k) { return 0.1 * (k % 3); };
    csg_t cubes = cube(0, 0, 0, 1);
    double volume = 1;
    for (int k = 1; k < 40; ++k) {
        cubes = cubes.unite(cube(0.8 * k, step(k), 0, 1));
        volume += 1 - 0.2 * (1 - std::abs(step(k) - step(k - 1)));
    }
    EXPECT_NEAR(signed_volume(cubes), volume, 1e-12);
    expect_bounds(cubes, [&](const vector_t& p) {
        for (int k = 0; k < 40; ++k)
            if (in_box(p, {0.8 * k, step(k), 0}, {0.8 * k + 1, step(k) + 1, 1})) return true;
        return false;
    });
    // Spheres 0.8 apart with radius 0.5 overlap their neighbours only, so the chain of n has the
    // volume n·V − (n − 1)·L of n spheres less n − 1 lenses, the lens being an intersection.
    const auto ball = [](int k) { return sphere(0.5, 12, 10, {0.8 * k, 0, 0}); };
    const double lens = signed_volume(ball(0).intersect(ball(1)));
    csg_t balls = ball(0);
    for (int k = 1; k < 20; ++k) balls = balls.unite(ball(k));
    EXPECT_GT(lens, 0.0);
    EXPECT_NEAR(signed_volume(balls), 20 * signed_volume(ball(0)) - 19 * lens, 1e-12);
}

// A sphere crossing three faces of a box, at three scales: the part inside the box and the part
// outside it make up the sphere, and each is a closed surface (its area vectors sum to 0).
TEST(csg_boolean, sphere_across_box_faces_splits_into_closed_parts) {
    for (double scale : {1e-3, 1.0, 1e4}) {
        SCOPED_TRACE(scale);
        const csg_t block = box({-1.30568 * scale, -0.76632 * scale, -1.22061 * scale},
                                {0.16559 * scale, 0.32532 * scale, 0.74739 * scale});
        const csg_t ball = sphere(0.854935 * scale, 8, 7, {-0.83365 * scale, -0.66289 * scale, -0.75102 * scale});
        const csg_t inside = block.intersect(ball), outside = ball.subtract(block);
        const double cube = scale * scale * scale;
        EXPECT_NEAR((signed_volume(inside) + signed_volume(outside)) / cube, signed_volume(ball) / cube, 1e-12);
        for (const csg_t* part : {&inside, &outside}) {
            vector_t sum{};
            for (const polygon_t& p : part->polygons)
                for (std::size_t k = 1; k + 1 < p.vertices.size(); ++k) {
                    const vector_t &a = p.vertices[0].pos, &b = p.vertices[k].pos, &c = p.vertices[k + 1].pos;
                    const vector_t u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
                    sum = {sum.x + u.y * v.z - u.z * v.y, sum.y + u.z * v.x - u.x * v.z, sum.z + u.x * v.y - u.y * v.x};
                }
            EXPECT_LT(std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z), 1e-12 * scale * scale);
        }
    }
}

// The slabs where two boxes overlap a little: their four side faces, far thinner than they are
// long, keep their planes and bound the slab.
TEST(csg_boolean, thin_faces_bound_the_solid) {
    const struct { double side, overlap; } cases[] = {{1e4, 3e-6}, {1e4, 1e-9}, {1, 3e-10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " " + std::to_string(c.overlap));
        const double x0 = c.side - c.overlap;
        const csg_t slab = cube(0, 0, 0, c.side).intersect(box({x0, 0, 0}, {2 * c.side, c.side, c.side}));
        EXPECT_EQ(slab.polygons.size(), 6u);
        const double volume = (c.side - x0) * c.side * c.side;
        EXPECT_NEAR(signed_volume(slab, {x0, 0, 0}), volume, 1e-6 * volume);
        EXPECT_EQ(open_edges(slab), 0u);
    }
}

// The unit box less a ball, both placed far from the origin along a direction that is no axis:
// the volume and the closed surface do not depend on where.
TEST(csg_boolean, a_solid_far_from_the_origin_keeps_its_volume) {
    const double volume = 1 - signed_volume(sphere(0.4, 12, 8));
    for (const double distance : {0.0, 1e3, 1e4, 1e5, 1e6, 1e7}) {
        SCOPED_TRACE(distance);
        const vector_t place = distance * vector_t{0.6, -0.48, 0.64};
        const csg_t result = box_less_ball(place);
        EXPECT_NEAR(signed_volume(result, place), volume, 1e-9 * volume);
        EXPECT_EQ(open_edges(result), 0u);
    }
}

// Operands far apart cannot be moved together close to the origin; the planes of the one far
// away count the rounding of its coordinates as in them, so its surface stays closed.
TEST(csg_boolean, operands_far_apart_keep_their_surfaces) {
    const vector_t place = 1e6 * vector_t{0.6, -0.48, 0.64};
    const csg_t result = cube(0, 0, 0, 1).unite(box_less_ball(place));
    EXPECT_EQ(open_edges(result), 0u);
    csg_t near, far;
    for (const polygon_t& p : result.polygons) (p.vertices[0].pos.x < 2 ? near : far).polygons.push_back(p);
    EXPECT_NEAR(signed_volume(near), 1, 1e-12);
    EXPECT_NEAR(signed_volume(far, place), 1 - signed_volume(sphere(0.4, 12, 8)), 1e-9);
}

TEST(csg_translate, moves_vertices_and_planes) {
    csg_t solid = cube(0, 0, 0, 1);
    const csg_t before = solid;
    solid.translate(1, 0, 0);
    for (std::size_t i = 0; i < solid.polygons.size(); ++i) {
        const polygon_t &p = solid.polygons[i], &q = before.polygons[i];
        for (std::size_t k = 0; k < p.vertices.size(); ++k) {
            EXPECT_EQ(p.vertices[k].pos.x, q.vertices[k].pos.x + 1);
            EXPECT_EQ(p.vertices[k].pos.y, q.vertices[k].pos.y);
            EXPECT_EQ(p.vertices[k].pos.z, q.vertices[k].pos.z);
        }
        EXPECT_EQ(p.plane.normal.x, q.plane.normal.x);
        EXPECT_EQ(p.plane.normal.y, q.plane.normal.y);
        EXPECT_EQ(p.plane.normal.z, q.plane.normal.z);
        EXPECT_DOUBLE_EQ(p.plane.w, q.plane.w + q.plane.normal.x);
    }
}

}  // namespace
