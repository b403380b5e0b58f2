/*
 * Builds small trees of nodes over shared parameters and settings, then changes a leaf or
 * dispatches an event and counts what arrives at the owners. A node subscribes to its settings and
 * members when it is constructed around an implementation, so an event climbs from member to owner
 * up to the root. The implementation counts state and value changes, and taken() reads and clears
 * those counts between steps. Further tests cover empty and duplicate peers, members without a
 * dispatcher, destroyed owners, clones and copied handles.
 */
#include "ulvane/core/entities/wiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/entities/test_entities.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace test_entities;

struct reactions {
    int state = 0;
    int value = 0;
};

// Copies the counts before zeroing them, so a later call sees just what happened since this one.
reactions taken(node_t& node) {
    const reactions seen{node.h().state_changes, node.h().value_changes};
    node.h().state_changes = node.h().value_changes = 0;
    return seen;
}

// parameter p in leaf, leaf in middle, middle in root.
struct chain {
    // Members initialise in declaration order, and each level is built from the one before, so
    // these four must keep their order.
    parameter_t p = make_parameter("p");
    node_t leaf = node_t::make({p});
    node_t middle = node_t::make({}, {leaf});
    node_t root = node_t::make({}, {middle});
};

TEST(wiring, a_setting_write_climbs_as_state_changes_only) {
    chain t;
    t.leaf.h().m_notes.set_string_value("changed");
    for (node_t* node : {&t.leaf, &t.middle, &t.root}) {
        const auto seen = taken(*node);
        EXPECT_EQ(seen.state, 1);
        EXPECT_EQ(seen.value, 0);
    }
}

TEST(wiring, member_events_climb_unchanged) {
    chain t;
    set_raw(t.p, 3.0);
    for (node_t* node : {&t.leaf, &t.middle, &t.root}) {
        const auto seen = taken(*node);
        EXPECT_EQ(seen.state, 0);
        EXPECT_EQ(seen.value, 1);
    }
    t.p.dispatch_state_changed();
    for (node_t* node : {&t.leaf, &t.middle, &t.root}) EXPECT_EQ(taken(*node).state, 1);
}

TEST(wiring, a_settings_own_state_change_is_not_forwarded) {
    chain t;
    // Unlike the string write in the first test, which counts as one state change, an event
    // dispatched on the setting itself leaves the leaf's count at 0.
    t.leaf.h().m_notes.dispatch_state_changed();
    EXPECT_EQ(taken(t.leaf).state, 0);
}

TEST(wiring, each_implementation_reacts_before_passing_the_event_on) {
    chain t;
    std::vector<std::string> order;
    auto watch = [&](const node_t& node, const char* name) {
        // name is captured by value because it is a parameter of watch and is gone when the event
        // fires.
        return node.bind(ulvane::core::value_changed_event, [&order, name] { order.push_back(name); });
    };
    // Listeners connected now come after each implementation's own reaction and its owners.
    const auto l = watch(t.leaf, "leaf"), m = watch(t.middle, "middle"), r = watch(t.root, "root");
    // Starting at -1 tells a probe that was not called from one that ran too early and saw 0.
    int leaf_reactions_when_middle_heard = -1;
    const auto probe = t.middle.bind(ulvane::core::value_changed_event,
                                     [&] { leaf_reactions_when_middle_heard = t.leaf.h().value_changes; });
    set_raw(t.p, 1.0);
    // The owner's subscription dates from construction and so precedes the listeners bound here: p
    // reaches the leaf, the leaf passes the event to the middle and the middle to the root, and
    // the listeners run as that nesting unwinds.
    EXPECT_EQ(order, (std::vector<std::string>{"root", "middle", "leaf"}));
    EXPECT_EQ(leaf_reactions_when_middle_heard, 1);
}

TEST(wiring, one_subscription_per_peer) {
    const auto p = make_parameter("p");
    node_t twice = node_t::make({p, p});
    twice.h().m_extra_settings = {twice.h().m_notes};
    // The parameter and the setting are already listed twice; wiring again by hand must not add
    // subscriptions either, so one write still counts once.
    twice.bind_settings();
    twice.bind_dependencies();
    set_raw(p, 1.0);
    EXPECT_EQ(taken(twice).value, 1);
    twice.h().m_notes.set_string_value("x");
    EXPECT_EQ(taken(twice).state, 1);
}

TEST(wiring, an_empty_member_is_neither_visited_nor_subscribed) {
    node_t owner = node_t::make({parameter_t()}, {node_t()});
    std::size_t visited = 0;
    owner.visit_entities([&](entity_interface*) { ++visited; }, 1);
    EXPECT_EQ(visited, 1u);
}

TEST(wiring, an_empty_setting_refuses_the_wiring) {
    auto impl = std::make_unique<node_h>();
    impl->m_extra_settings = {setting_t()};
    // In contrast to an empty member, an empty setting makes the construction throw.
    EXPECT_THROW(node_t{std::move(impl)}, ulvane::ulvane_exc);
}

TEST(wiring, nothing_reaches_a_destroyed_owner) {
    const auto p = make_parameter("p");
    // Holds the setting beyond the inner block, so that the later writes go to peers that are
    // still alive while their subscriber is gone.
    setting_t notes;
    {
        node_t owner = node_t::make({p});
        notes = owner.h().m_notes;
    }
    set_raw(p, 1.0);
    notes.set_string_value("after");
    EXPECT_EQ(notes.get_string_value(), "after");
}

// A member that is an entity but not an event dispatcher.
struct bare_entity : entity_interface {
    std::vector<parameter_t> get_parameters() const override { return {}; }
    std::vector<parameter_t> get_parameters(parameter_skip_t) const override { return {}; }
    bool has_variable(const variable_t&) const override { return false; }
    bool has_parameter(const parameter_t&) const override { return false; }
    void replace_variable(const variable_t&, variable_t) override {}
    void replace_parameter(const parameter_t&, parameter_t) override {}
    std::size_t count_parameters() const override { return 0; }
    void randomize_parameters() override {}
    void randomize_parameters(parameter_skip_t) override {}
    std::vector<variable_t> get_variables() const override { return {}; }
    std::size_t count_variables() const override { return 0; }
    // Passing itself on is what brings this entity to the wiring, which then finds no dispatcher.
    void visit_entities(std::function<void(entity_interface*)> visitor, int) override { visitor(this); }
    void visit_parameters(std::function<void(parameter_t&)>, bool) override {}
    void visit_settings(std::function<void(setting_t&)>, int) override {}
    void visit_variables(std::function<void(variable_t&)>, bool) override {}
};

struct node_with_bare_member : node_h {
    bare_entity member;
    node_with_bare_member* clone() const override { return new node_with_bare_member(*this); }
    void iterate_children(std::function<void(entity_interface*)> visitor, int depth) override {
        member.visit_entities(visitor, depth);
    }
};

TEST(wiring, a_member_without_dispatcher_is_refused) {
    try {
        node_t node(std::make_unique<node_with_bare_member>());
        FAIL();
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_STREQ(error.what(), "Dependency dispatcher is null");
    }
}

TEST(wiring, clone_shares_settings_and_is_wired_anew) {
    const auto p = make_parameter("p");
    node_t member = node_t::make();
    node_t source = node_t::make({p}, {member});
    const std::unique_ptr<node_t> clone(source.clone());
    node_t cloned_member = clone->h().m_children[0];
    EXPECT_EQ(clone->h().m_notes.get_hash_int(), source.h().m_notes.get_hash_int());
    EXPECT_NE(cloned_member.get_hash_int(), member.get_hash_int());

    // Shared settings and shared parameters reach both implementations.
    source.h().m_notes.set_string_value("renamed");
    EXPECT_EQ(taken(source).state, 1);
    EXPECT_EQ(taken(*clone).state, 1);
    set_raw(p, 2.0);
    EXPECT_EQ(taken(source).value, 1);
    EXPECT_EQ(taken(*clone).value, 1);

    // The source's own member reaches the source only; the clone's copy reaches the clone only.
    member.dispatch_value_changed();
    // taken() has cleared both counts, so the 1 and the 0 belong to this dispatch alone.
    EXPECT_EQ(taken(source).value, 1);
    EXPECT_EQ(taken(*clone).value, 0);
    cloned_member.dispatch_value_changed();
    EXPECT_EQ(taken(source).value, 0);
    EXPECT_EQ(taken(*clone).value, 1);
}

TEST(wiring, sharing_copies_and_assignments_never_rewire) {
    const auto p = make_parameter("p");
    node_t source = node_t::make({p});
    node_t copy = source;
    node_t assigned;
    assigned = copy;
    set_raw(p, 1.0);
    // The three handles share one implementation, whose single subscription gives 1 and not 3.
    EXPECT_EQ(taken(source).value, 1);
}

}  // namespace
