/*
 * Checks how a parameter handle copies, visits, compares and replaces what it holds. Small
 * expressions are built over named free parameters, then a handle is copied or an operand
 * replaced, and a write to a free parameter shows through values and logged events which nodes are
 * still connected. Identity is compared by get_hash_int, so two handles are the same parameter
 * when they hold the same node, whatever their names or values. In these tests a value write is
 * logged as 101 and a replacement inside an owner as 100.
 */
#include "ulvane/core/entities/parameter_t.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/entities/test_entities.h"
#include "support/error_of.h"
#include "ulvane/core/entities/parameter_nodes.h"

namespace {

using namespace test_entities;
using ulvane::core::deep_copy;

std::vector<std::string> names(const std::vector<parameter_t>& parameters) {
    std::vector<std::string> out;
    for (const auto& p : parameters) out.push_back(p.getp()->get_name());
    return out;
}

// Keeps repeats and visit order, unlike get_parameters, which lists a parameter once. The flag
// asks for hidden parameters too.
std::vector<std::string> visited(parameter_t& p, bool all) {
    std::vector<std::string> out;
    p.visit_parameters([&](parameter_t& v) { out.push_back(v.getp()->get_name()); }, all);
    return out;
}

// The whole text must match, with any prefix before the method name. The name matters: it shows
// that the error arose while taking the identity of an empty handle.
bool is_empty_implementation_error(const std::string& text) {
    return std::regex_match(text,
                            std::regex(".*get_hash_int: attempt to call method of class with empty implementation"));
}

// (a + b) * c over free a, b, c.
struct product_of_sum {
    // The product starts at (1 + 2) * 3 = 9.
    parameter_t a = make_parameter("a", 1.0), b = make_parameter("b", 2.0), c = make_parameter("c", 3.0);
    parameter_t sum = make_plus_parameter(a, b);
    parameter_t product = make_multiply_parameter(sum, c);
};

TEST(parameter_handle, the_copy_rule_shares_free_parameters_and_copies_expressions) {
    product_of_sum t;
    const parameter_t copy(deep_copy, t.product);
    EXPECT_NE(copy.get_hash_int(), t.product.get_hash_int());
    // The cast to a reference throws if the copied node is not a product, so the operand checks
    // below cannot run on another type.
    const auto& node = dynamic_cast<const ulvane::core::entities::multiply_parameter_h<parameter_t>&>(*copy.getp());
    EXPECT_NE(node.operand<0>().get_hash_int(), t.sum.get_hash_int());
    EXPECT_EQ(node.operand<1>().get_hash_int(), t.c.get_hash_int());
    EXPECT_EQ(names(copy.get_parameters()), (std::vector<std::string>{"a", "b", "c"}));
    for (const auto& p : copy.get_parameters()) EXPECT_TRUE(t.product.has_parameter(p));

    set_raw(t.a, 4.0);
    // Copy and original read the same free a: (4 + 2) * 3 = 18 in both.
    EXPECT_EQ(copy.getp()->get_value(), 18.0);
    EXPECT_EQ(t.product.getp()->get_value(), 18.0);

    // The copy is wired to its own operands.
    const event_log log(copy);
    set_raw(t.c, 1.0);
    // A single event means that the change of c reached the copied product once.
    EXPECT_EQ(log.events, (std::vector<int>{101}));
}

TEST(parameter_handle, clone_follows_the_copy_rule) {
    product_of_sum t;
    // The pointer returned by clone belongs to the caller, so each is taken into a unique_ptr.
    const std::unique_ptr<parameter_t> free_clone(t.a.clone());
    EXPECT_EQ(free_clone->get_hash_int(), t.a.get_hash_int());
    const std::unique_ptr<parameter_t> node_clone(t.product.clone());
    EXPECT_NE(node_clone->get_hash_int(), t.product.get_hash_int());
    EXPECT_EQ(node_clone->getp()->get_value(), 9.0);
    const std::unique_ptr<parameter_t> empty_clone(parameter_t().clone());
    EXPECT_TRUE(empty_clone->empty());
    EXPECT_TRUE(parameter_t(deep_copy, parameter_t()).empty());
    const parameter_t constant = parameter_t::make_from_value(2.0);
    // A constant is copied to a new node, unlike a named free parameter, which keeps its identity.
    EXPECT_NE(parameter_t(deep_copy, constant).get_hash_int(), constant.get_hash_int());
}

TEST(parameter_handle, a_visit_reaches_each_operand_and_the_collection_keeps_one) {
    auto a = make_parameter("a", 1.0), b = make_parameter("b", 2.0);
    auto expression = make_plus_parameter(make_multiply_parameter(a, a), b);
    EXPECT_EQ(visited(expression, false), (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(names(expression.get_parameters()), (std::vector<std::string>{"a", "b"}));
    // The count is of distinct parameters: two, although the visit reports three.
    EXPECT_EQ(expression.count_parameters(), 2u);
    // A free parameter's own handle has no members to collect; it reports itself only in a visit.
    EXPECT_TRUE(a.get_parameters().empty());
    EXPECT_EQ(visited(a, false), std::vector<std::string>{"a"});
}

TEST(parameter_handle, a_hidden_parameter_is_reported_only_to_visits_of_all) {
    auto hidden = make_parameter("hidden", 1.0);
    hidden.getp()->set_visible(false);
    auto sum = make_plus_parameter(hidden, make_parameter("shown", 2.0));
    EXPECT_EQ(visited(sum, false), std::vector<std::string>{"shown"});
    EXPECT_EQ(visited(sum, true), (std::vector<std::string>{"hidden", "shown"}));
    // The hidden flag also applies when the visited handle is itself the hidden parameter.
    EXPECT_TRUE(visited(hidden, false).empty());
    parameter_t empty;
    EXPECT_TRUE(visited(empty, true).empty());
}

TEST(parameter_handle, has_parameter_takes_both_identities_first) {
    product_of_sum t;
    EXPECT_TRUE(t.a.has_parameter(t.a));
    EXPECT_TRUE(t.product.has_parameter(t.a));
    EXPECT_FALSE(t.a.has_parameter(t.b));
    EXPECT_FALSE(t.sum.has_parameter(t.c));
    // An empty handle on either side is an error and not a plain false, so callers must check for
    // empty first.
    EXPECT_TRUE(is_empty_implementation_error(error_of([&] { t.a.has_parameter(parameter_t()); })));
    EXPECT_TRUE(is_empty_implementation_error(error_of([&] { parameter_t().has_parameter(t.a); })));
}

TEST(parameter_handle, replacing_the_parameter_a_handle_holds) {
    auto a = make_parameter("a", 1.0), b = make_parameter("b", 2.0);
    parameter_t holder = a;
    // The handle itself is pointed at b. The node of a is untouched, so other handles to it go on
    // as before.
    holder.replace_parameter(a, b);
    EXPECT_EQ(holder.get_hash_int(), b.get_hash_int());
    EXPECT_EQ(a.getp()->get_name(), "a");
}

TEST(parameter_handle, replacing_an_operand_rewires_the_expression) {
    auto a = make_parameter("a", 1.0), b = make_parameter("b", 2.0), c = make_parameter("c", 10.0);
    auto sum = make_plus_parameter(a, c);
    sum.replace_parameter(a, b);
    // 2 + 10 after the replacement, where it was 1 + 10.
    EXPECT_EQ(sum.getp()->get_value(), 12.0);
    const event_log log(sum);
    set_raw(a, 5.0);
    // The old operand must no longer notify the sum, or a write to a would announce a change that
    // the sum's value does not have.
    EXPECT_TRUE(log.events.empty());
    set_raw(b, 5.0);
    EXPECT_EQ(log.events, (std::vector<int>{101}));
}

// An owner keeps the list of its parameters; a replacement inside it is a change of state, so the
// owner drops the list and a fit over the owner varies the new parameter.
TEST(parameter_handle, a_replacement_makes_the_owners_refresh_their_parameter_lists) {
    auto a = make_parameter("a", 1.0), b = make_parameter("b", 2.0);
    box_t member = box_t::make({a});
    box_t owner = box_t::make({}, {member});
    // Asking the owner now makes it build its list before the replacement, so the later check
    // would catch a list that was kept.
    EXPECT_EQ(names(owner.get_parameters()), std::vector<std::string>{"a"});
    const event_log owner_log(owner);
    member.replace_parameter(a, b);
    EXPECT_EQ(names(member.get_parameters()), std::vector<std::string>{"b"});
    EXPECT_EQ(names(owner.get_parameters()), std::vector<std::string>{"b"});
    EXPECT_FALSE(owner_log.events.empty());
    for (int event : owner_log.events) EXPECT_EQ(event, 100);
    // A replacement that finds nothing to replace is no change.
    const event_log member_log(member);
    member.replace_parameter(a, b);
    // Here a is already gone, and b replaced by itself leaves the same parameter, so neither call
    // may raise an event.
    member.replace_parameter(b, b);
    EXPECT_TRUE(member_log.events.empty());
}

// One subscription per peer: a parameter on both sides of a product delivers each change once.
TEST(parameter_handle, a_parameter_used_twice_in_a_product_reaches_the_owner_once_per_change) {
    auto a = make_parameter("a", 3.0);
    const auto square = make_multiply_parameter(a, a);
    node_t owner = node_t::make({square});
    const event_log square_log(square);
    set_raw(a, 4.0);
    EXPECT_EQ(square_log.events, (std::vector<int>{101}));
    EXPECT_EQ(owner.h().value_changes, 1);
    // 4 * 4, so the single notice is enough for both operands to be read anew.
    EXPECT_EQ(square.getp()->get_value(), 16.0);
    // The visit still reaches it twice, and the owner lists it once.
    EXPECT_EQ(names(owner.get_parameters()), std::vector<std::string>{"a"});
}

TEST(parameter_handle, randomize_parameters_of_an_expression_reaches_its_free_parameters) {
    auto a = make_parameter("a", 4.0), fixed = make_parameter("fixed", 4.0);
    fixed.getp()->set_fixed(true);
    auto sum = make_plus_parameter(a, make_plus_parameter(fixed, parameter_t::make_from_value(1.0)));
    // The call goes through the nested sum as well, and skips the fixed parameter found there. For
    // a the new raw value lies from half to one and a half times the old one: 2 up to but not
    // including 6.
    sum.randomize_parameters();
    EXPECT_NE(a.getp()->get_raw_value(), 4.0);
    EXPECT_GE(a.getp()->get_raw_value(), 2.0);
    EXPECT_LT(a.getp()->get_raw_value(), 6.0);
    EXPECT_EQ(fixed.getp()->get_raw_value(), 4.0);
}

}  // namespace
