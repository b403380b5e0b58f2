// Graphs 60 nodes deep: every visit reaches each node once, so visiting, evaluating, cloning and
// saving take time linear in the size (the two-level visit of the entity base would need about
// 10^12 steps here).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/functor/node_test_support.h"
#include "support/thread_stack.h"
#include "ulvane/core/entities/constraint_t.h"

namespace {

using namespace node_test_support;
using ulvane::core::constraint_t;
using ulvane::core::operand_value;

constexpr int depth = 60;

// A leaf of one variable that carries one constraint.
class constrained_leaf_h final : public fn::abc_functor_h<R> {
public:
    constrained_leaf_h() = default;
    explicit constrained_leaf_h(const variable_t& x) : fn::abc_functor_h<R>(std::vector<variable_t>{x}) {
        constraint_map().emplace(7, constraint_t::make_from_handler(
                                        std::make_unique<ulvane::core::entities::bool_value_h<constraint_t>>(true)));
    }
    constrained_leaf_h* clone() const override { return new constrained_leaf_h(*this); }
    double evaluate() override { return variable_list().front().value(); }
    void save(ulvane::core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(ulvane::core::serialization::input_archive_t&, std::uint32_t) override {}
};

class deep_graph_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_node_classes(); }
    variable_t x{"x"};
    P p = P::make_from_name("p");
};

TEST_F(deep_graph_test, a_chain_of_sums) {
    const R leaf = identity(x);
    R f = leaf;
    for (int i = 0; i < depth; ++i) f = node<fn::plus_functor_h<R, R, R>>(f, leaf);
    x.set_value(1.0);
    EXPECT_EQ(operand_value(f), depth + 1.0);
    // Each node's own list, then the leaf once per use.
    int visits = 0;
    f.visit_variables([&](variable_t&) { ++visits; }, true);
    EXPECT_EQ(visits, 2 * depth + 1);
    const R copy(ulvane::core::deep_copy, f);
    x.set_value(2.0);
    EXPECT_EQ(operand_value(copy), 2.0 * (depth + 1));
    const R back = loaded<R>(saved(f));
    EXPECT_EQ(operand_value(back), 2.0 * (depth + 1));
    EXPECT_EQ(back.getp()->get_formula().size(), f.getp()->get_formula().size());
}

TEST_F(deep_graph_test, a_chain_of_products_with_a_parameter) {
    p.getp()->set_value(1.0, true, false);
    R f = identity(x);
    for (int i = 0; i < depth; ++i) f = node<fn::multiply_functor_h<R, R, P>>(f, p);
    int visits = 0;
    f.visit_parameters([&](parameter_t&) { ++visits; }, true);
    EXPECT_EQ(visits, depth);
    EXPECT_EQ(f.get_parameters().size(), 1u);
    EXPECT_TRUE(f.has_parameter(p));
    x.set_value(3.0);
    EXPECT_EQ(operand_value(f), 3.0);
    // Every node holds p: each is reached by the replacement once, not once per path.
    P q = P::make_from_name("q");
    q.getp()->set_value(2.0, true, false);
    f.replace_parameter(p, q);
    ASSERT_EQ(f.get_parameters().size(), 1u);
    EXPECT_EQ(f.get_parameters()[0].get_hash_int(), q.get_hash_int());
    EXPECT_FALSE(f.has_parameter(p));
    EXPECT_EQ(operand_value(f), 3.0 * 0x1p60);
}

// A parameter expression has no variables: a functor over one 10^4 additions deep has only its
// own, and reaches the expression's one free parameter once.
TEST_F(deep_graph_test, a_product_with_a_parameter_expression_ten_thousand_additions_deep) {
    thread_stack::on_stack_of(thread_stack::deep_walk_stack, [&] {
        constexpr int additions = 10000;
        p.getp()->set_value(0.25, true, false);
        P sum = p;
        for (int i = 0; i < additions; ++i) sum = ulvane::core::make_plus_parameter(sum, p);
        EXPECT_TRUE(of_parameter(sum).get_variables().empty());
        const R f = node<fn::multiply_functor_h<R, R, P>>(identity(x), sum);
        const std::vector<variable_t> variables = f.get_variables();
        ASSERT_EQ(variables.size(), 1u);
        EXPECT_TRUE(variables[0].same_as(x));
        ASSERT_EQ(f.get_parameters().size(), 1u);
        EXPECT_EQ(f.get_parameters()[0].get_hash_int(), p.get_hash_int());
        const double total = 0.25 * (additions + 1);
        x.set_value(2.0);
        EXPECT_EQ(operand_value(f), 2.0 * total);
        R copy(ulvane::core::deep_copy, f);
        EXPECT_EQ(copy.getp()->evaluate_with({3.0}), 3.0 * total);
        R back = loaded<R>(saved(f));
        EXPECT_EQ(back.getp()->evaluate_with({4.0}), 4.0 * total);
    });
}

TEST_F(deep_graph_test, a_chain_reaches_a_constraint_at_its_bottom_once) {
    R f(std::make_unique<constrained_leaf_h>(x));
    const R leaf = identity(x);
    for (int i = 0; i < depth; ++i) f = node<fn::minus_functor_h<R, R, R>>(f, leaf);
    int visits = 0;
    f.visit_constraints([&](constraint_t&) { return ++visits, true; });
    EXPECT_EQ(visits, 1);
    x.set_value(1.0);
    EXPECT_EQ(operand_value(f), 1.0 - depth);
}

}  // namespace
