/*
 * Checks how a vertex treats its three coordinate parameters when it is copied, assigned, shared
 * and visited. The fixture supplies a free parameter, an expression over it and an empty handle,
 * and the tests tell a shared object from a clone by comparing identity hashes.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/geometry/geometries.h"

namespace {

using namespace geometry_test;
using ulvane::scattering::share_vertex;

std::vector<std::uint64_t> visited(vertex_t& v, int depth) {
    std::vector<std::uint64_t> identities;
    v.visit_entities(
        [&](vertex_t::entity_interface_type* e) {
            // The visitor gets an entity pointer, so the identity needs a cast to the dispatcher
            // interface; the reference form throws std::bad_cast if an entity does not have it.
            identities.push_back(dynamic_cast<ulvane::core::event_dispatcher_interface_t&>(*e).get_hash_int());
        },
        depth);
    return identities;
}

// x free, y an expression over x, z empty.
struct vertex_fixture : testing::Test {
    parameter_t x = free_parameter(1, "x");
    parameter_t y = ulvane::core::make_divide_parameter(x, constant(2));
    vertex_t v{x, y, parameter_t()};
};

TEST_F(vertex_fixture, copy_shares_free_parameters_and_clones_expressions) {
    const vertex_t copy = v;
    EXPECT_EQ(copy.x.get_hash_int(), x.get_hash_int());
    EXPECT_NE(copy.y.get_hash_int(), y.get_hash_int());
    EXPECT_TRUE(copy.z.empty());
    set(x, 4);
    // The cloned expression still refers to the original x, so setting x to 4 gives 4 / 2 = 2 in
    // the copy.
    EXPECT_EQ(ulvane::core::operand_value(copy.y), 2.0);

    vertex_t assigned;
    assigned = v;
    EXPECT_EQ(assigned.x.get_hash_int(), x.get_hash_int());
    EXPECT_NE(assigned.y.get_hash_int(), y.get_hash_int());
}

TEST_F(vertex_fixture, shared_vertex_shares_expressions_too) {
    const vertex_t shared = share_vertex(v);
    EXPECT_EQ(shared.x.get_hash_int(), x.get_hash_int());
    EXPECT_EQ(shared.y.get_hash_int(), y.get_hash_int());
    EXPECT_TRUE(shared.z.empty());
}

TEST_F(vertex_fixture, visits_x_then_y_then_z) {
    // The empty z adds no entry, hence two identities.
    EXPECT_EQ(visited(v, 0), (std::vector<std::uint64_t>{x.get_hash_int(), y.get_hash_int()}));
    // One level further reaches the expression's operands: x again and the constant 2.
    const std::vector<std::uint64_t> deeper = visited(v, 1);
    ASSERT_EQ(deeper.size(), 4u);
    EXPECT_EQ(deeper[0], x.get_hash_int());
    EXPECT_EQ(deeper[1], y.get_hash_int());
    EXPECT_EQ(deeper[2], x.get_hash_int());
}

}  // namespace
