/*
 * Checks what the entity base works out from a tree of members: the lists and counts of parameters
 * and variables, and the replacement and randomizing that walk the same tree. Trees are built from
 * test nodes that count how often their members are iterated, which lets `cached` tell a stored
 * count from a fresh one. Stored counts depend on events: a change of state, in the node or in a
 * member, discards them, while a change of value does not.
 */
#include "ulvane/core/entities/entity_i.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entities/test_entities.h"

namespace {

using namespace test_entities;

// Keeps the order and any duplicates, so comparing its result checks both as well as the names.
std::vector<std::string> names(const std::vector<parameter_t>& parameters) {
    std::vector<std::string> out;
    for (const auto& p : parameters) out.push_back(p.getp()->get_name());
    return out;
}

// Whether a count came from its cache: recomputing it iterates the members.
template <class Count>
bool cached(node_t& node, Count count) {
    // `count` must query this same node, or the iteration number could not move and the answer
    // would be true regardless. Calling it also refills the cache, so a second check straight
    // after a false one would give true.
    const int before = node.h().iterations;
    count();
    return node.h().iterations == before;
}

// The outer node's own `a` comes first, then `b` from `inner`, whose `a` is already known, then
// `c` from the last member, whose `b` is known too.
TEST(entity_base, parameters_are_collected_once_each_in_first_seen_order) {
    const auto a = make_parameter("a"), b = make_parameter("b"), c = make_parameter("c");
    node_t inner = node_t::make({b, a});
    node_t outer = node_t::make({a}, {inner, node_t::make({c, b})});
    EXPECT_EQ(names(outer.get_parameters()), (std::vector<std::string>{"a", "b", "c"}));
    // The predicate names what to leave out, not what to keep.
    EXPECT_EQ(names(outer.get_parameters([](const parameter_t& p) { return p.getp()->get_name() == "b"; })),
              (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(outer.count_parameters(), 3u);
}

TEST(entity_base, hidden_parameters_are_reached_only_by_visits_of_all) {
    auto hidden = make_parameter("hidden");
    hidden.getp()->set_visible(false);
    node_t node = node_t::make({hidden, make_parameter("shown")});
    EXPECT_EQ(names(node.get_parameters()), std::vector<std::string>{"shown"});
    std::size_t all = 0;
    // Passing true includes hidden parameters, so both are counted here although the list above
    // shows one.
    node.visit_parameters([&](parameter_t&) { ++all; }, true);
    EXPECT_EQ(all, 2u);
}

TEST(entity_base, counts_are_cached_until_a_state_change) {
    node_t node = node_t::make({make_parameter("a")}, {}, {variable_t("x")});
    EXPECT_EQ(node.count_parameters(), 1u);
    EXPECT_TRUE(cached(node, [&] { node.count_parameters(); }));
    EXPECT_EQ(node.count_variables(), 1u);
    EXPECT_TRUE(cached(node, [&] { node.count_variables(); }));

    node.dispatch_value_changed();
    // A new value leaves the set of parameters as it was, so the count stays valid. A change of
    // state may alter that set, so both counts must be worked out again.
    EXPECT_TRUE(cached(node, [&] { node.count_parameters(); }));
    node.dispatch_state_changed();
    EXPECT_FALSE(cached(node, [&] { node.count_parameters(); }));
    // Still stale although the line before has just refreshed the parameter count: the two counts
    // are cached separately.
    EXPECT_FALSE(cached(node, [&] { node.count_variables(); }));
}

TEST(entity_base, a_members_state_change_invalidates_the_owners_counts) {
    node_t member = node_t::make();
    node_t owner = node_t::make({}, {member});
    // Fills the owner's cache first; otherwise the later check would find nothing cached whether
    // or not the member's event arrived.
    owner.count_parameters();
    member.dispatch_state_changed();
    EXPECT_FALSE(cached(owner, [&] { owner.count_parameters(); }));
}

TEST(entity_base, variables_one_per_cell_without_hidden_ones) {
    const variable_t x("x"), y("y");
    variable_t hidden("h");
    hidden.set_visible(false);
    // A copy of a variable refers to the same cell, so the `x_copy` held by the member and the `x`
    // held by the node count as one.
    const variable_t x_copy = x;
    node_t node = node_t::make({}, {node_t::make({}, {}, {x_copy, hidden})}, {x, y});
    const auto variables = node.get_variables();
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_TRUE(variables[0].same_as(x));
    EXPECT_TRUE(variables[1].same_as(y));
    EXPECT_EQ(node.count_variables(), 2u);
    // The lookup finds a hidden variable that the list and the count leave out. It compares cells
    // and not names, so a new variable also called "x" is not found.
    EXPECT_TRUE(node.has_variable(hidden));
    EXPECT_FALSE(node.has_variable(variable_t("x")));
}

TEST(entity_base, replace_variable_takes_name_cell_and_visibility) {
    const variable_t x("x");
    variable_t tau("tau");
    tau.set_visible(false);
    node_t inner = node_t::make({}, {}, {x});
    node_t node = node_t::make({}, {inner}, {x});
    node.replace_variable(x, tau);
    // Both the node's own variable and the one inside its member must have changed.
    for (const auto& v : {node.h().m_variables[0], inner.h().m_variables[0]}) {
        EXPECT_TRUE(v.same_as(tau));
        EXPECT_EQ(v.name(), "tau");
        EXPECT_FALSE(v.visible());
    }
    // The replacement is hidden, so the list is now empty although both nodes still hold a
    // variable.
    EXPECT_TRUE(node.get_variables().empty());
}

TEST(entity_base, randomize_skips_fixed_parameters_and_draws_per_visit) {
    auto free = make_parameter("free", 4.0), fixed = make_parameter("fixed", 4.0);
    const auto other = make_parameter("other", 4.0);
    fixed.getp()->set_fixed(true);
    node_t member = node_t::make({free});
    // `free` is reached twice: as a member of the member and through the member's own visit.
    node_t node = node_t::make({fixed, other}, {member});
    // Each randomization of a free parameter is a new value, announced as 101.
    const event_log free_draws(free), fixed_draws(fixed), other_draws(other);
    // The logs keep adding up over both calls: `free` goes from 2 to 4, while `other` stays at 1
    // because the second call skips it.
    node.randomize_parameters();
    EXPECT_EQ(free_draws.events.size(), 2u);
    EXPECT_EQ(other_draws.events.size(), 1u);
    EXPECT_EQ(fixed_draws.events.size(), 0u);
    EXPECT_EQ(fixed.getp()->get_raw_value(), 4.0);
    // A given skip replaces the default one.
    node.randomize_parameters([&](const parameter_t& p) { return p.get_hash_int() == other.get_hash_int(); });
    EXPECT_EQ(free_draws.events.size(), 4u);
    EXPECT_EQ(other_draws.events.size(), 1u);
}

TEST(entity_base, copies_start_without_python_object_and_with_invalid_counts) {
    node_t node = node_t::make({make_parameter("a")});
    // Fills the cache before cloning, so that a count carried over into the clone would be
    // noticed.
    node.count_parameters();
    const std::unique_ptr<node_t> clone(node.clone());
    EXPECT_EQ(clone->h().py_object(), nullptr);
    EXPECT_FALSE(cached(*clone, [&] { clone->count_parameters(); }));
}

}  // namespace
