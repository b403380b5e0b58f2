/*
 * Checks the handle through which entities are held: what it does when empty, how copying, moving
 * and cloning treat the entity behind it, and how visits and parameter replacement travel through
 * a tree. An empty handle raises on event operations, yet answers entity queries with empty
 * results. Entities are told apart by `get_hash_int`, the address of the object held. The
 * replacement tests watch the nodes' `value_changes` counters to see whether subscriptions moved
 * along with the handles.
 */
#include "ulvane/core/entities/entity_t.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "core/entities/test_entities.h"
#include "support/error_of.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace test_entities;
using ulvane::core::event_dispatcher_interface_t;

// The whole text must match, with any path prefix and any line number accepted. `operation` goes
// into the pattern unescaped, so it must contain no characters that are special in a regular
// expression.
bool names_empty_implementation(const std::string& text, const std::string& operation) {
    const std::regex expected(".*ulvane/core/entities/eventdispatchert\\.h:[0-9]+: " + operation +
                              ": attempt to call method of class with empty implementation");
    return std::regex_match(text, expected);
}

TEST(entity_handle, empty_handle_event_operations_raise_naming_the_operation) {
    node_t empty;
    // Calls through the const reference pick the const overloads; `getp` is tried both ways.
    const node_t& view = empty;
    // This one is not empty, so an error from the binding calls comes from the empty handle that
    // receives the subscription.
    const node_t other = node_t::make();
    const struct {
        const char* operation;
        std::function<void()> call;
    } cases[] = {
        {"dispatch", [&] { view.dispatch(100); }},
        {"dispatch_state_changed", [&] { view.dispatch_state_changed(); }},
        {"dispatch_value_changed", [&] { view.dispatch_value_changed(); }},
        {"register_event_type", [&] { view.register_event_type(1000); }},
        {"register_event_type", [&] { view.register_event_type(1000, [] {}); }},
        {"bind", [&] { (void)view.bind(100, [] {}); }},
        {"bind_to", [&] { view.bind_to(other, 100, [] {}); }},
        {"bind_to_state_changed", [&] { view.bind_to_state_changed(other); }},
        {"bind_to_state_changed", [&] { view.bind_to_state_changed(other, [] {}); }},
        {"bind_to_value_changed", [&] { view.bind_to_value_changed(other); }},
        {"bind_to_value_changed", [&] { view.bind_to_value_changed(other, [] {}); }},
        {"unbind_all", [&] { view.unbind_all(100); }},
        {"remove_disconnected", [&] { view.remove_disconnected(); }},
        {"disconnect", [&] { view.disconnect(1); }},
        {"disconnect_all", [&] { view.disconnect_all(); }},
        {"disconnect_from", [&] { view.disconnect_from(1); }},
        {"get_hash_int", [&] { view.get_hash_int(); }},
        {"getp", [&] { empty.getp(); }},
        {"getp", [&] { view.getp(); }},
    };
    // Overloads share one operation name, so the message tells which operation failed but not
    // which form of it.
    for (const auto& c : cases) {
        const std::string text = error_of(c.call);
        EXPECT_TRUE(names_empty_implementation(text, c.operation)) << c.operation << ": " << text;
    }
}

TEST(entity_handle, empty_handle_entity_operations_return_empty_results) {
    node_t empty;
    const auto p = make_parameter("p");
    const variable_t x("x");
    int visits = 0;
    EXPECT_TRUE(empty.get_parameters().empty());
    EXPECT_TRUE(empty.get_parameters([](const parameter_t&) { return false; }).empty());
    EXPECT_FALSE(empty.has_variable(x));
    EXPECT_FALSE(empty.has_parameter(p));
    EXPECT_EQ(empty.count_parameters(), 0u);
    EXPECT_TRUE(empty.get_variables().empty());
    EXPECT_EQ(empty.count_variables(), 0u);
    empty.replace_variable(x, variable_t("y"));
    empty.replace_parameter(p, make_parameter("q"));
    empty.randomize_parameters();
    empty.randomize_parameters([](const parameter_t&) { return false; });
    // These visitors must not be called at all; even the handle itself is not reported when there
    // is no entity behind it.
    empty.visit_entities([&](entity_interface*) { ++visits; }, -1);
    empty.visit_parameters([&](parameter_t&) { ++visits; }, true);
    empty.visit_settings([&](setting_t&) { ++visits; }, -1);
    empty.visit_variables([&](variable_t&) { ++visits; }, true);
    EXPECT_EQ(visits, 0);
    EXPECT_EQ(p.getp()->get_raw_value(), 0.0);

    // Cloning an empty handle still returns an object to own: a new handle that is itself empty,
    // not a null pointer.
    const std::unique_ptr<node_t> copy(empty.clone());
    EXPECT_TRUE(copy->empty());
}

// The argument's identity is read before the handle checks whether it is empty itself. That is why
// the error names `get_hash_int` and not the operation called, and why the result is the same for
// an empty and a filled node. For a replacement, both the old and the new parameter are checked.
TEST(entity_handle, an_empty_parameter_argument_raises_even_on_an_empty_handle) {
    const parameter_t none;
    const auto p = make_parameter("p");
    EXPECT_TRUE(names_empty_implementation(error_of([&] { node_t().has_parameter(none); }), "get_hash_int"));
    EXPECT_TRUE(names_empty_implementation(error_of([&] { node_t::make().has_parameter(none); }), "get_hash_int"));
    EXPECT_TRUE(names_empty_implementation(error_of([&] { node_t().replace_parameter(none, p); }), "get_hash_int"));
    EXPECT_TRUE(names_empty_implementation(error_of([&] { node_t().replace_parameter(p, none); }), "get_hash_int"));
}

TEST(entity_handle, copies_share_and_clones_deep_copy) {
    const node_t source = node_t::make();
    node_t copy = source;
    const std::unique_ptr<node_t> clone(source.clone());
    EXPECT_EQ(copy.get_hash_int(), source.get_hash_int());
    EXPECT_NE(clone->get_hash_int(), source.get_hash_int());
    // The identity is the address of the shared object, so copies of a handle agree on it while a
    // clone differs.
    EXPECT_EQ(source.get_hash_int(), reinterpret_cast<std::uint64_t>(source.get_shared().get()));

    node_t moved = std::move(copy);
    // Moving leaves the old handle empty; `source` still shares the entity with `moved`.
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved.get_hash_int(), source.get_hash_int());

    // A raw pointer is taken over and wired like a unique one.
    auto* raw = new node_h;
    const auto p = make_parameter("p");
    // The member is set before the handle takes over the node, because that is when the node is
    // subscribed to its members. The event sent below arrives only through that subscription.
    raw->m_parameters = {p};
    const node_t taken_over(raw);
    p.dispatch_value_changed();
    EXPECT_EQ(taken_over.h().value_changes, 1);

    // Deep copying through the constructor gives a new entity as `clone` does, and an empty source
    // gives an empty copy.
    const node_t deep(ulvane::core::deep_copy, source);
    EXPECT_NE(deep.get_hash_int(), source.get_hash_int());
    EXPECT_TRUE(node_t(ulvane::core::deep_copy, node_t()).empty());
}

// Uses the dispatcher handle directly, without the entity handle on top, so its own `clone` is the
// one tested for both a filled and an empty handle.
TEST(entity_handle, bare_dispatcher_clone_holds_a_copy) {
    const ulvane::core::event_dispatcher_t<node_h, std::shared_ptr> bare(new node_h);
    const std::unique_ptr<ulvane::core::event_dispatcher_t<node_h, std::shared_ptr>> copy(bare.clone());
    EXPECT_NE(copy->get_hash_int(), bare.get_hash_int());
    const std::unique_ptr<ulvane::core::event_dispatcher_t<node_h, std::shared_ptr>> empty_copy(
        ulvane::core::event_dispatcher_t<node_h, std::shared_ptr>().clone());
    EXPECT_TRUE(empty_copy->empty());
}

// R holds a and b; a holds c. Each entity is recognised by its identity.
struct small_tree {
    // Members are initialized in the order of declaration, so `c` must stand before `a`, and both
    // `a` and `b` before `r`.
    node_t c = node_t::make();
    node_t a = node_t::make({}, {c});
    node_t b = node_t::make();
    node_t r = node_t::make({}, {a, b});
};

TEST(entity_handle, visit_entities_by_depth) {
    small_tree t;
    const auto name_of = [&](entity_interface* e) {
        // The visitor receives only the entity interface, which does not give the identity, so the
        // cast crosses to the dispatcher interface of the same object.
        const auto id = dynamic_cast<event_dispatcher_interface_t&>(*e).get_hash_int();
        for (const auto& [name, node] : {std::pair{"r", &t.r}, {"a", &t.a}, {"b", &t.b}, {"c", &t.c}})
            if (node->get_hash_int() == id) return std::string(name);
        return std::string("?");
    };
    // The walk goes down before it goes sideways: at depth 2, `c` follows its owner `a` and comes
    // before `b`. Depth 0 stops at the starting entity, and -1 sets no limit.
    const struct {
        int depth;
        std::string visited;
    } cases[] = {{0, "r"}, {1, "rab"}, {2, "racb"}, {-1, "racb"}};
    for (const auto& c : cases) {
        std::string visited;
        t.r.visit_entities([&](entity_interface* e) { visited += name_of(e); }, c.depth);
        EXPECT_EQ(visited, c.visited) << "depth " << c.depth;
    }
    // iterate_children hands its depth on unchanged: at 0 it reaches the direct members.
    std::string direct;
    // It starts from the members and not from `r`, so depth 0 lets each of them report itself and
    // nothing below: "ab", without `c`.
    t.r.h().iterate_children([&](entity_interface* e) { direct += name_of(e); }, 0);
    EXPECT_EQ(direct, "ab");
}

TEST(entity_handle, visit_settings_by_depth) {
    small_tree t;
    // Each node brings one setting, so the numbers count the nodes reached: `r` alone, then `a`
    // and `b` as well, then `c` too.
    const struct {
        int depth;
        std::size_t settings;
    } cases[] = {{0, 1}, {1, 3}, {-1, 4}};
    for (const auto& c : cases) {
        std::size_t seen = 0;
        t.r.visit_settings([&](setting_t&) { ++seen; }, c.depth);
        EXPECT_EQ(seen, c.settings) << "depth " << c.depth;
    }
}

TEST(entity_handle, has_parameter_looks_through_the_tree) {
    const auto p = make_parameter("p");
    const auto q = make_parameter("q");
    node_t inner = node_t::make({p});
    node_t outer = node_t::make({}, {inner});
    // `outer` holds no parameter directly, so `p` can be found only through `inner`.
    EXPECT_TRUE(outer.has_parameter(p));
    EXPECT_FALSE(outer.has_parameter(q));
    // The parameter handle's own form reports the parameter itself.
    EXPECT_TRUE(p.has_parameter(p));
}

TEST(entity_handle, replace_parameter_swaps_handles_and_rewires) {
    const auto p = make_parameter("p");
    const auto q = make_parameter("q");
    node_t owner = node_t::make({p, make_parameter("r")});
    owner.replace_parameter(p, q);
    EXPECT_EQ(owner.h().m_parameters[0].get_hash_int(), q.get_hash_int());
    EXPECT_FALSE(owner.has_parameter(p));
    EXPECT_TRUE(owner.has_parameter(q));

    // Clears whatever was counted so far, so that the checks below see only the two changes that
    // follow.
    owner.h().value_changes = 0;
    set_raw(p, 1.0);
    // The subscription to `p` must go together with the handle; if it stayed, the owner would
    // still react to a parameter it no longer holds.
    EXPECT_EQ(owner.h().value_changes, 0);
    set_raw(q, 2.0);
    EXPECT_EQ(owner.h().value_changes, 1);
}

TEST(entity_handle, replace_parameter_of_a_members_member_reaches_two_levels) {
    const auto p = make_parameter("p");
    const auto q = make_parameter("q");
    node_t member = node_t::make({p});
    node_t owner = node_t::make({}, {member});
    owner.replace_parameter(p, q);
    // `member` and the handle inside `owner` refer to one entity, so the replacement made through
    // the owner is visible here.
    EXPECT_EQ(member.h().m_parameters[0].get_hash_int(), q.get_hash_int());

    set_raw(p, 1.0);
    EXPECT_EQ(member.h().value_changes, 0);
    EXPECT_EQ(owner.h().value_changes, 0);
    // The owner subscribes to q directly as well as through the member.
    set_raw(q, 2.0);
    EXPECT_EQ(member.h().value_changes, 1);
    EXPECT_EQ(owner.h().value_changes, 2);
}

TEST(entity_handle, replace_parameter_with_itself_changes_no_wiring) {
    const auto p = make_parameter("p");
    node_t owner = node_t::make({p});
    owner.replace_parameter(p, p);
    set_raw(p, 1.0);
    // Exactly one subscription must remain: a lost one would give 0 and a doubled one 2.
    EXPECT_EQ(owner.h().value_changes, 1);
}

TEST(entity_handle, replacing_through_the_parameter_handle_itself) {
    // This handle is separate from the one stored in `owner`, so it keeps the first parameter
    // after the stored one is replaced.
    auto p = make_parameter("p");
    const auto q = make_parameter("q");
    node_t owner = node_t::make({p});
    // The argument is the very handle that the visit replaces.
    owner.h().m_parameters[0].replace_parameter(owner.h().m_parameters[0], q);
    // The replacement must finish correctly even though overwriting the stored handle also changes
    // what the argument refers to.
    EXPECT_EQ(owner.h().m_parameters[0].get_hash_int(), q.get_hash_int());
    EXPECT_NE(p.get_hash_int(), q.get_hash_int());
}

}  // namespace
