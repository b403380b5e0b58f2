/*
 * Checks how an entity holding parameters, children and keyed constraints answers for itself and
 * for what lies beneath it. The tests go through a box_t handle and reach the implementation
 * behind it with h(), where they attach constraints or edit the members directly. Parameter and
 * constraint lists are cached, so an edit made that way shows only after a state change is
 * dispatched. Violations are summed over the collected list, and name and notes are settings whose
 * changes travel up from child to parent. The last test sends a box through an archive and expects
 * constraints, sharing and event wiring to come back.
 */
#include "ulvane/core/entities/constrained_entity_i.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/entities/test_entities.h"
#include "support/archive_bytes.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/handle_record.h"

namespace {

using namespace test_entities;
namespace en = ulvane::core::entities;

parameter_t at(const char* name, double value) {
    auto p = make_parameter(name, 1.0);
    set_raw(p, value);
    return p;
}

// l < r, violated by l - r when l > r.
constraint_t less(double l, double r) {
    // Each call builds new parameters and a new node, so two less(1, 2) are distinct constraints
    // and both are counted. The handle takes over the node from the unique_ptr.
    return constraint_t::make_from_handler(
        std::make_unique<en::bool_less_operator_h<constraint_t>>(at("l", l), at("r", r)));
}

// Order and repeats are kept, so comparing the result also catches a parameter listed twice.
std::vector<std::string> names(const std::vector<parameter_t>& parameters) {
    std::vector<std::string> out;
    for (const auto& p : parameters) out.push_back(p.getp()->get_name());
    return out;
}

TEST(constrained_entity, a_new_entity_has_empty_name_and_notes_and_no_constraints) {
    box_t box = box_t::make();
    EXPECT_EQ(box.get_name(), "");
    EXPECT_EQ(box.get_notes(), "");
    EXPECT_TRUE(box.h().get_constraints().empty());
    EXPECT_TRUE(box.h().check_constraints());
    EXPECT_EQ(box.h().sum_constraint_violations(), 0.0);
    EXPECT_FALSE(box.h().name_setting().getp()->is_read_only());
    EXPECT_EQ(box.h().name_setting().getp()->get_name(), "Name");
    EXPECT_EQ(box.h().notes_setting().getp()->get_name(), "Notes");
}

// Writes through an empty handle are dropped without an error, and the visitor is never called.
// clone() returns a pointer the caller must delete, hence the unique_ptr.
TEST(constrained_entity, an_empty_handle_answers_empty) {
    box_t empty;
    empty.set_name("x");
    empty.set_notes("y");
    EXPECT_EQ(empty.get_name(), "");
    EXPECT_EQ(empty.get_notes(), "");
    int visits = 0;
    empty.visit_constraints([&](constraint_t&) { return ++visits, true; });
    EXPECT_EQ(visits, 0);
    EXPECT_TRUE(std::unique_ptr<box_t>(empty.clone())->empty());
}

TEST(constrained_entity, the_parameter_list_is_kept_until_a_state_change) {
    auto a = make_parameter("a"), b = make_parameter("b");
    box_t box = box_t::make({a});
    // Pushing into m_parameters sends no event, so the list built earlier stays as it was; a value
    // change leaves it too, and only the state change brings in b.
    box.h().m_parameters.push_back(b);
    EXPECT_EQ(names(box.get_parameters()), std::vector<std::string>{"a"});
    box.dispatch_value_changed();
    EXPECT_EQ(names(box.get_parameters()), std::vector<std::string>{"a"});
    box.dispatch_state_changed();
    EXPECT_EQ(names(box.get_parameters()), (std::vector<std::string>{"a", "b"}));
    // This rebuilds the list at once instead of marking it stale: b is removed just afterwards,
    // yet the next read still has it.
    box.h().update_parameter_cache();
    box.h().m_parameters.pop_back();
    EXPECT_EQ(names(box.get_parameters()), (std::vector<std::string>{"a", "b"}));
}

TEST(constrained_entity, constraints_are_cached_until_a_state_change) {
    box_t box = box_t::make();
    box.h().attach(1, less(1, 2));
    EXPECT_EQ(box.h().get_constraints().size(), 1u);
    // attach does not drop the cached list, so the second constraint stays unseen until the state
    // change.
    box.h().attach(2, less(1, 2));
    EXPECT_EQ(box.h().get_constraints().size(), 1u);
    box.dispatch_state_changed();
    EXPECT_EQ(box.h().get_constraints().size(), 2u);
}

// root holds member, member holds leaf; each with constraints of its own.
struct tree {
    // Members are initialised in the order they are declared, so leaf must come before member and
    // member before root.
    box_t leaf = box_t::make();
    box_t member = box_t::make({}, {leaf});
    box_t root = box_t::make({}, {member});
};

TEST(constrained_entity, a_false_answer_stops_the_own_constraints_only) {
    tree t;
    t.root.h().attach(1, less(1, 2));
    t.member.h().attach(2, less(1, 2));
    int visits = 0;
    // One visit comes from root and one from member: the false returned for root's constraint does
    // not keep the walk from going down. Ending the whole walk would give 1.
    t.root.visit_constraints([&](constraint_t&) { return ++visits, false; });
    EXPECT_EQ(visits, 2);
}

TEST(constrained_entity, a_deep_constraint_is_visited_twice_and_listed_once) {
    tree t;
    const auto deep = less(1, 2);
    t.leaf.h().attach(7, deep);
    int visits = 0;
    // The comparison adds 1 only for the deep constraint, and the comma makes the visitor return
    // true so that the walk goes on.
    t.root.visit_constraints([&](constraint_t& c) { return visits += c.get_hash_int() == deep.get_hash_int(), true; });
    EXPECT_EQ(visits, 2);
    const auto listed = t.root.h().get_constraints();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].get_hash_int(), deep.get_hash_int());
}

// The leaf's violation counts once although a walk from root meets it twice: 4 - 2 = 2 plus 6.5 -
// 3.5 = 3 gives 5, not 8. Member's sum leaves out root's constraint and stays at 3.
TEST(constrained_entity, the_penalty_is_the_sum_of_the_violations) {
    tree t;
    t.root.h().attach(1, less(4, 2));
    t.member.h().attach(1, less(1, 2));
    t.leaf.h().attach(1, less(6.5, 3.5));
    EXPECT_EQ(t.root.h().sum_constraint_violations(), 2.0 + 3.0);
    EXPECT_FALSE(t.root.h().check_constraints());
    EXPECT_EQ(t.member.h().get_constraints().size(), 2u);
    EXPECT_EQ(t.member.h().sum_constraint_violations(), 3.0);

    box_t satisfied = box_t::make();
    satisfied.h().attach(1, less(1, 2));
    // Here l - r is -3, and -1 for the constraint before it; a satisfied constraint must add zero,
    // or slack would offset real violations.
    satisfied.h().attach(2, less(-1, 2));
    EXPECT_TRUE(satisfied.h().check_constraints());
    EXPECT_EQ(satisfied.h().sum_constraint_violations(), 0.0);
}

TEST(constrained_entity, an_empty_constraint_in_the_tree_raises) {
    box_t box = box_t::make();
    // Attaching an empty constraint is accepted; the error comes when the list is collected.
    box.h().attach(1, constraint_t());
    EXPECT_THROW(box.h().get_constraints(), ulvane::ulvane_exc);
}

TEST(constrained_entity, name_and_notes_writes_are_state_changes_up_the_tree) {
    tree t;
    const event_log leaf_log(t.leaf), member_log(t.member), root_log(t.root);
    const event_log setting_log(t.leaf.h().name_setting());
    t.leaf.set_name("leaf");
    t.leaf.set_notes("notes");
    // The log listens to the name setting alone, so the notes write is absent, while each entity
    // log gets one 100 per write.
    EXPECT_EQ(setting_log.events, std::vector<int>{101});
    for (const auto* log : {&leaf_log, &member_log, &root_log}) EXPECT_EQ(log->events, (std::vector<int>{100, 100}));
    EXPECT_EQ(t.leaf.get_name(), "leaf");
    EXPECT_EQ(t.leaf.get_notes(), "notes");
}

TEST(constrained_entity, copies_share_name_and_notes_but_no_constraints) {
    auto a = make_parameter("a");
    box_t source = box_t::make({a});
    source.set_name("source");
    source.h().attach(1, less(4, 2));
    const box_t sharing = source;
    EXPECT_EQ(sharing.get_name(), "source");
    const std::unique_ptr<box_t> clone(source.clone());
    EXPECT_EQ(clone->get_name(), "source");
    // A clone has its own implementation and starts without constraints, so the source's violation
    // of 2 is not carried over; the settings and the parameter are still shared.
    EXPECT_EQ(clone->h().constraint_count(), 0u);
    EXPECT_EQ(clone->h().sum_constraint_violations(), 0.0);
    EXPECT_EQ(names(clone->get_parameters()), std::vector<std::string>{"a"});
    clone->set_notes("changed");
    EXPECT_EQ(source.get_notes(), "changed");

    // Both implementations follow the shared settings.
    const event_log source_log(source), clone_log(*clone);
    source.set_name("renamed");
    EXPECT_EQ(clone->get_name(), "renamed");
    EXPECT_EQ(source_log.events, std::vector<int>{100});
    EXPECT_EQ(clone_log.events, std::vector<int>{100});
}

TEST(constrained_entity, save_then_load_restores_name_notes_and_keyed_constraints) {
    register_test_entities();
    auto a = make_parameter("a", 2.0);
    // The same parameter goes into the box and its child, so that the load can be checked for
    // restoring one shared object and not two equal ones.
    box_t source = box_t::make({a}, {box_t::make({a})});
    source.set_name("box");
    source.set_notes("notes");
    source.h().attach(11, less(4, 2));
    source.h().attach(42, less(1, 2));
    const std::string bytes =
        archive_bytes::write([&](output_archive_t& ar) { ulvane::core::serialization::save_handle(ar, source); });

    box_t loaded;
    archive_bytes::read(bytes,
                        [&](input_archive_t& ar) { ulvane::core::serialization::load_entity_handle(ar, loaded); });
    EXPECT_EQ(loaded.get_name(), "box");
    EXPECT_EQ(loaded.get_notes(), "notes");
    EXPECT_EQ(loaded.h().constraint_count(), 2u);
    // Key 11 gives 4 - 2 = 2 and key 42 gives 0, so the sum shows the operands were restored along
    // with the count.
    EXPECT_EQ(loaded.h().sum_constraint_violations(), 2.0);
    // The parameter shared by the box and its child is shared again.
    const auto loaded_a = loaded.h().m_parameters.at(0);
    EXPECT_EQ(loaded.h().m_children.at(0).h().m_parameters.at(0).get_hash_int(), loaded_a.get_hash_int());
    EXPECT_EQ(names(loaded.get_parameters()), std::vector<std::string>{"a"});
    // The load rewired the settings.
    const event_log log(loaded);
    // The name would change even with unconnected settings; the single event in the log is what
    // proves the connection.
    loaded.set_name("renamed");
    EXPECT_EQ(log.events, std::vector<int>{100});
}

}  // namespace
