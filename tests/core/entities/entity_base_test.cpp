#include "ulvane/core/entities/entity_i.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entities/test_entities.h"

namespace {

using namespace test_entities;

std::vector<std::string> names(const std::vector<test_parameter_t>& parameters) {
    std::vector<std::string> out;
    for (const auto& p : parameters) out.push_back(p.h().m_name);
    return out;
}

// Whether a count came from its cache: recomputing it iterates the members.
template <class Count>
bool cached(node_t& node, Count count) {
    const int before = node.h().iterations;
    count();
    return node.h().iterations == before;
}

TEST(entity_base, parameters_are_collected_once_each_in_first_seen_order) {
    const auto a = test_parameter_t::make("a"), b = test_parameter_t::make("b"), c = test_parameter_t::make("c");
    node_t inner = node_t::make({b, a});
    node_t outer = node_t::make({a}, {inner, node_t::make({c, b})});
    EXPECT_EQ(names(outer.get_parameters()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(names(outer.get_parameters([](const test_parameter_t& p) { return p.h().m_name == "b"; })),
              (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(outer.count_parameters(), 3u);
}

TEST(entity_base, hidden_parameters_are_reached_only_by_visits_of_all) {
    const auto hidden = test_parameter_t::make("hidden");
    hidden.h().m_visible = false;
    node_t node = node_t::make({hidden, test_parameter_t::make("shown")});
    EXPECT_EQ(names(node.get_parameters()), std::vector<std::string>{"shown"});
    std::size_t all = 0;
    node.visit_parameters([&](test_parameter_t&) { ++all; }, true);
    EXPECT_EQ(all, 2u);
}

TEST(entity_base, counts_are_cached_until_a_state_change) {
    node_t node = node_t::make({test_parameter_t::make("a")}, {}, {variable_t("x")});
    EXPECT_EQ(node.count_parameters(), 1u);
    EXPECT_TRUE(cached(node, [&] { node.count_parameters(); }));
    EXPECT_EQ(node.count_variables(), 1u);
    EXPECT_TRUE(cached(node, [&] { node.count_variables(); }));

    node.dispatch_value_changed();
    EXPECT_TRUE(cached(node, [&] { node.count_parameters(); }));
    node.dispatch_state_changed();
    EXPECT_FALSE(cached(node, [&] { node.count_parameters(); }));
    EXPECT_FALSE(cached(node, [&] { node.count_variables(); }));
}

TEST(entity_base, a_members_state_change_invalidates_the_owners_counts) {
    node_t member = node_t::make();
    node_t owner = node_t::make({}, {member});
    owner.count_parameters();
    member.dispatch_state_changed();
    EXPECT_FALSE(cached(owner, [&] { owner.count_parameters(); }));
}

TEST(entity_base, variables_one_per_cell_without_hidden_ones) {
    const variable_t x("x"), y("y");
    variable_t hidden("h");
    hidden.set_visible(false);
    const variable_t x_copy = x;
    node_t node = node_t::make({}, {node_t::make({}, {}, {x_copy, hidden})}, {x, y});
    const auto variables = node.get_variables();
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_TRUE(variables[0].same_as(x));
    EXPECT_TRUE(variables[1].same_as(y));
    EXPECT_EQ(node.count_variables(), 2u);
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
    for (const auto& v : {node.h().m_variables[0], inner.h().m_variables[0]}) {
        EXPECT_TRUE(v.same_as(tau));
        EXPECT_EQ(v.name(), "tau");
        EXPECT_FALSE(v.visible());
    }
    EXPECT_TRUE(node.get_variables().empty());
}

TEST(entity_base, randomize_skips_fixed_parameters_and_draws_per_visit) {
    const auto free = test_parameter_t::make("free"), fixed = test_parameter_t::make("fixed");
    fixed.h().m_fixed = true;
    node_t member = node_t::make({free});
    // `free` is reached twice: as a member of the member and through the member's own visit.
    node_t node = node_t::make({fixed}, {member});
    node.randomize_parameters();
    EXPECT_EQ(free.h().m_seeds.size(), 2u);
    EXPECT_TRUE(fixed.h().m_seeds.empty());
    node.randomize_parameters([](const test_parameter_t&) { return false; });
    EXPECT_EQ(fixed.h().m_seeds.size(), 1u);
}

TEST(entity_base, copies_start_without_python_object_and_with_invalid_counts) {
    node_t node = node_t::make({test_parameter_t::make("a")});
    node.count_parameters();
    const std::unique_ptr<node_t> clone(node.clone());
    EXPECT_EQ(clone->h().py_object(), nullptr);
    EXPECT_FALSE(cached(*clone, [&] { clone->count_parameters(); }));
}

}  // namespace
