// Expressions and entity trees thousands of levels deep. Every walk reaches each node once: the
// two-level rule of the entity base, which reaches the members' members again at every level,
// grows like the Fibonacci numbers with the depth (about 10^8 steps at 40 levels, 10^12 at 60).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/entities/test_entities.h"
#include "support/round_trip.h"
#include "support/thread_stack.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_nodes.h"

namespace {

using namespace test_entities;
namespace en = ulvane::core::entities;
using archive_bytes::round_trip;
using ulvane::core::deep_copy;
using ulvane::core::make_plus_parameter;

class deep_expression_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_test_entities(); }
};

// ((t + t) + t) + ...: `additions` nodes over one free parameter, which occurs additions + 1 times.
parameter_t chain_of_sums(const parameter_t& t, int additions) {
    parameter_t sum = t;
    for (int i = 0; i < additions; ++i) sum = make_plus_parameter(sum, t);
    return sum;
}

// The chain's text: every node written out, a free parameter by its name.
void write_out(std::ostream& out, const parameter_t& p) {
    if (p.getp()->is_independent())
        out << p.getp()->get_name();
    else
        p.getp()->write_formula(out, write_out);
}

std::string text_of(const parameter_t& p) {
    std::ostringstream out;
    write_out(out, p);
    return out.str();
}

// Without the event: at 10^4 nodes over one parameter each change travels up from every node,
// about 5 10^7 deliveries.
void set_silently(parameter_t p, double value) { p.getp()->set_raw_value(value, true); }

int occurrences(parameter_t p) {
    int count = 0;
    p.visit_parameters([&](parameter_t&) { ++count; }, false);
    return count;
}

TEST_F(deep_expression_test, a_chain_of_additions_in_every_walk) {
    thread_stack::on_stack_of(thread_stack::deep_walk_stack, [&] {
        for (int additions : {1, 40, 10000}) {
            SCOPED_TRACE(additions);
            const parameter_t t = make_parameter("t", 1.0), u = make_parameter("u", 1.0);
            set_silently(t, 0.25);
            parameter_t sum = chain_of_sums(t, additions);
            const double expected = 0.25 * (additions + 1);
            EXPECT_EQ(sum.getp()->get_value(), expected);
            EXPECT_TRUE(sum.get_variables().empty());
            EXPECT_FALSE(sum.has_variable(variable_t("x")));
            EXPECT_EQ(occurrences(sum), additions + 1);
            ASSERT_EQ(sum.get_parameters().size(), 1u);
            EXPECT_EQ(sum.get_parameters()[0].get_hash_int(), t.get_hash_int());
            EXPECT_TRUE(sum.has_parameter(t));
            EXPECT_FALSE(sum.has_parameter(u));
            std::string text(additions, '(');
            text += "t";
            for (int i = 0; i < additions; ++i) text += " + t)";
            EXPECT_EQ(text_of(sum), text);

            // A copy shares the free parameter; a loaded chain has one of its own, shared by all its nodes.
            const parameter_t copy(deep_copy, sum);
            const parameter_t back = round_trip(sum);
            set_silently(t, 0.5);
            EXPECT_EQ(copy.getp()->get_value(), 2 * expected);
            ASSERT_EQ(back.get_parameters().size(), 1u);
            EXPECT_NE(back.get_parameters()[0].get_hash_int(), t.get_hash_int());
            EXPECT_EQ(back.getp()->get_value(), expected);
            EXPECT_EQ(occurrences(back), additions + 1);

            sum.replace_parameter(t, u);
            set_silently(u, 0.75);
            EXPECT_EQ(sum.getp()->get_value(), 0.75 * (additions + 1));
            ASSERT_EQ(sum.get_parameters().size(), 1u);
            EXPECT_EQ(sum.get_parameters()[0].get_hash_int(), u.get_hash_int());
            EXPECT_EQ(copy.getp()->get_value(), 2 * expected);
        }
    });
}

// Node k of the chain is subscribed to the parameter once and to node k - 1: the top hears a
// change of it once from each of the 40 nodes, after the replacement as before it.
TEST_F(deep_expression_test, a_replacement_rewires_every_node_of_a_chain) {
    constexpr int additions = 40;
    const parameter_t t = make_parameter("t"), u = make_parameter("u");
    parameter_t sum = chain_of_sums(t, additions);
    const event_log log(sum);
    set_raw(t, 1.0);
    EXPECT_EQ(log.events, std::vector<int>(additions, 101));
    sum.replace_parameter(t, u);
    // The top's own visit replaces every operand, a change of state of the top; the nodes below
    // find theirs replaced already.
    std::vector<int> expected(additions, 101);
    expected.push_back(100);
    EXPECT_EQ(log.events, expected);
    set_raw(t, 2.0);
    EXPECT_EQ(log.events, expected);
    set_raw(u, 2.0);
    expected.insert(expected.end(), additions, 101);
    EXPECT_EQ(log.events, expected);
}

// (p0 < q0) and (p1 < q1) and ... : forty comparisons joined in a loop.
TEST_F(deep_expression_test, a_conjunction_built_in_a_loop) {
    constexpr int comparisons = 40;
    std::vector<parameter_t> expected;
    constraint_t all;
    for (int i = 0; i < comparisons; ++i) {
        const std::string index = std::to_string(i);
        const parameter_t p = make_parameter(std::string("p").append(index));
        const parameter_t q = make_parameter(std::string("q").append(index));
        set_raw(p, i);
        set_raw(q, i + 1);
        expected.insert(expected.end(), {p, q});
        const constraint_t less =
            constraint_t::make_from_handler(std::make_unique<en::bool_less_operator_h<constraint_t>>(p, q));
        all = i == 0 ? less
                     : constraint_t::make_from_handler(
                           std::make_unique<en::bool_logical_and_operator_h<constraint_t>>(all, less));
    }
    EXPECT_TRUE(all.getp()->evaluate());
    const std::vector<parameter_t> found = all.get_parameters();
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].get_hash_int(), expected[i].get_hash_int()) << i;
    int visits = 0;
    all.visit_parameters([&](parameter_t&) { ++visits; }, false);
    EXPECT_EQ(visits, 2 * comparisons);
    EXPECT_TRUE(all.get_variables().empty());
    set_raw(expected.back(), 0.0);
    EXPECT_FALSE(all.getp()->evaluate());
}

// Twenty nodes, each holding p and the node below it (their visits take the entity base's two
// levels). After the replacement each is subscribed to q once and to the node below it, so the
// k-th from the bottom hears a change of q k times. Each node's list of parameters changed, so each
// announces a change of state, which reaches the top once: whether a node's own visit found p or
// the visit of a node above replaced it first (its list of parameters known or not) changes
// nothing of what its owners hear.
TEST_F(deep_expression_test, a_replacement_in_a_chain_of_entities) {
    constexpr int depth = 20;
    for (const bool lists_known : {false, true}) {
        const parameter_t p = make_parameter("p"), q = make_parameter("q");
        std::vector<node_t> nodes{node_t::make({p})};
        for (int i = 1; i < depth; ++i) nodes.push_back(node_t::make({p}, {nodes.back()}));
        node_t& top = nodes.back();
        if (lists_known)
            for (node_t& node : nodes) node.get_parameters();
        const event_log log(top);
        top.replace_parameter(p, q);
        EXPECT_EQ(log.events, std::vector<int>(depth, 100)) << "lists known: " << lists_known;
        for (node_t& node : nodes) {
            ASSERT_EQ(node.get_parameters().size(), 1u);
            EXPECT_EQ(node.get_parameters()[0].get_hash_int(), q.get_hash_int());
            node.h().value_changes = 0;
        }
        set_raw(p, 1.0);
        set_raw(q, 1.0);
        for (int k = 1; k <= depth; ++k) EXPECT_EQ(nodes[k - 1].h().value_changes, k) << k;
    }
}

}  // namespace
