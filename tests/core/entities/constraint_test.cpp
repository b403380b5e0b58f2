/*
 * Builds constraint nodes over parameters with fixed values and checks what they report: whether
 * they hold, how far they are from holding or from failing, and how they write themselves as text.
 * Most cases run one way: `at` supplies operands, `make` wraps a node in a handle, and `of` or
 * `text_of` reads the result for comparison with a table row. The later tests rely on handles
 * sharing their entity. A parameter or tolerance changed through a handle the test kept alters the
 * constraint built from it, and also a deep copy of that constraint.
 */
#include "ulvane/core/entities/constraint_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>

#include "core/entities/test_entities.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/parameter_nodes.h"

namespace {

using namespace test_entities;
namespace en = ulvane::core::entities;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// This is 2 to the power -52, the gap between 1.0 and the next double. It is the measure expected
// when the distance is zero but the answer still needs a non-zero size, as in 2 < 2, which fails
// by no distance at all.
constexpr double eps = 2.220446049250313e-16;

// The returned handle shares its parameter with any copy of it, so a test that keeps the handle
// can move the operand after the constraint is built.
parameter_t at(const char* name, double value) {
    auto p = make_parameter(name, 1.0);
    set_raw(p, value);
    return p;
}

// Node is itself a template over the handle type, so callers name only the node and constraint_t
// is filled in here. Operands come by value and are moved into the node, which then belongs to the
// returned handle.
template <template <class> class Node, class... A>
constraint_t make(A... operands) {
    return constraint_t::make_from_handler(std::make_unique<Node<constraint_t>>(std::move(operands)...));
}

// The limits are 0 and HUGE_VAL, so zero is a usable tolerance and there is no finite upper limit.
setting_t tolerance(const char* name, double value) {
    return setting_t::make_bound_double(name, value, 0.0, HUGE_VAL, "", false);
}

// The order is left, right, absolute, relative. Both tolerances have the same type, so exchanging
// them would compile and only change the numbers.
constraint_t close_to(parameter_t l, parameter_t r, setting_t abs_tol, setting_t rel_tol) {
    return make<en::bool_close_to_h>(std::move(l), std::move(r), std::move(abs_tol), std::move(rel_tol));
}

struct measures {
    bool holds;
    // For operands that are not NaN, one of the two is 0 and the other positive: `violation` is
    // positive while the constraint fails, `negated` while it holds.
    double violation, negated;
};
// Each call evaluates afresh, so calling it again after a `set_raw` shows the new state. The
// handle must not be empty, since `getp` raises on an empty one.
measures of(const constraint_t& c) {
    const auto* h = c.getp();
    return {h->evaluate(), h->get_violation(), h->get_negated_violation()};
}

// NaN is unequal to itself, so a plain comparison would reject an expected NaN. Other values must
// match exactly, because a tolerance here could hide the difference between 0 and eps.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// `text` keeps whatever was written before the node gave up, so it can be a fragment when
// `complete` is false.
struct text_t {
    bool complete;
    std::string text;
};
text_t text_of(const constraint_t& c) {
    std::ostringstream out;
    const bool complete =
        c.write_formula(out, [](std::ostream& o, const parameter_t& p) { o << p.getp()->get_name(); });
    return {complete, out.str()};
}

// The violation is the distance still to go and the negated violation the margin before failure.
// For 5 < 2 that gives 5 - 2 = 3 and 0; for 1 < 2 it gives 0 and 2 - 1 = 1. On a tie the side that
// would be 0 by distance becomes eps. A NaN operand makes == and < false and != true, and the NaN
// shows up in the measures.
TEST(constraint, comparisons_hold_and_measure_their_distance) {
    const struct {
        const char* kind;
        constraint_t c;
        measures expected;
    } cases[] = {
        {"1 < 2", make<en::bool_less_operator_h>(at("l", 1), at("r", 2)), {true, 0, 1}},
        {"2 < 2", make<en::bool_less_operator_h>(at("l", 2), at("r", 2)), {false, eps, 0}},
        {"5 < 2", make<en::bool_less_operator_h>(at("l", 5), at("r", 2)), {false, 3, 0}},
        {"5 <= 2", make<en::bool_less_equal_operator_h>(at("l", 5), at("r", 2)), {false, 3, 0}},
        {"2 <= 2", make<en::bool_less_equal_operator_h>(at("l", 2), at("r", 2)), {true, 0, eps}},
        {"1 <= 2", make<en::bool_less_equal_operator_h>(at("l", 1), at("r", 2)), {true, 0, 1}},
        {"1 > 2", make<en::bool_greater_operator_h>(at("l", 1), at("r", 2)), {false, 1, 0}},
        {"2 > 2", make<en::bool_greater_operator_h>(at("l", 2), at("r", 2)), {false, eps, 0}},
        {"3 > 2", make<en::bool_greater_operator_h>(at("l", 3), at("r", 2)), {true, 0, 1}},
        {"2 >= 2", make<en::bool_greater_equal_operator_h>(at("l", 2), at("r", 2)), {true, 0, eps}},
        {"1 >= 2", make<en::bool_greater_equal_operator_h>(at("l", 1), at("r", 2)), {false, 1, 0}},
        {"2 == 2", make<en::bool_equal_to_operator_h>(at("l", 2), at("r", 2)), {true, 0, eps}},
        {"1 == 2", make<en::bool_equal_to_operator_h>(at("l", 1), at("r", 2)), {false, 1, 0}},
        {"1 != 2", make<en::bool_not_equal_to_operator_h>(at("l", 1), at("r", 2)), {true, 0, 1}},
        {"2 != 2", make<en::bool_not_equal_to_operator_h>(at("l", 2), at("r", 2)), {false, eps, 0}},
        {"nan == 2", make<en::bool_equal_to_operator_h>(at("l", nan), at("r", 2)), {false, nan, 0}},
        {"nan != 2", make<en::bool_not_equal_to_operator_h>(at("l", nan), at("r", 2)), {true, 0, nan}},
        {"nan < 2", make<en::bool_less_operator_h>(at("l", nan), at("r", 2)), {false, nan, nan}},
    };
    for (const auto& c : cases) {
        const auto got = of(c.c);
        EXPECT_EQ(got.holds, c.expected.holds) << c.kind;
        // `same` returns only a bool, so the measured value is added to the message by hand.
        EXPECT_TRUE(same(got.violation, c.expected.violation)) << c.kind << ": violation " << got.violation;
        EXPECT_TRUE(same(got.negated, c.expected.negated)) << c.kind << ": negated " << got.negated;
    }
}

TEST(constraint, logical_nodes_combine_their_operands) {
    const auto violated_by_2 = make<en::bool_less_operator_h>(at("l", 4), at("r", 2));
    const auto holds = make<en::bool_value_h>(true);
    const auto both = make<en::bool_logical_and_operator_h>(violated_by_2, holds);
    const auto either = make<en::bool_logical_or_operator_h>(violated_by_2, holds);
    EXPECT_FALSE(of(both).holds);
    // An "and" is as far from holding as its worst operand: max(4 - 2, 0) = 2. Its negation needs
    // just one operand to fail, and the left one already does, hence min(0, eps) = 0 below.
    EXPECT_EQ(of(both).violation, 2.0);
    EXPECT_EQ(of(both).negated, 0.0);
    EXPECT_TRUE(of(either).holds);
    // An "or" needs only its nearest operand: min(2, 0) = 0.
    EXPECT_EQ(of(either).violation, 0.0);
    // max of the negated violations: 0 for the failing left, eps for the true right.
    EXPECT_EQ(of(either).negated, eps);

    // Negation exchanges the two measures. 5 <= 2 has violation 3 and negated violation 0, so its
    // negation holds with violation 0 and negated violation 3.
    const auto negation =
        make<en::bool_logical_not_operator_h>(make<en::bool_less_equal_operator_h>(at("l", 5), at("r", 2)));
    EXPECT_TRUE(of(negation).holds);
    EXPECT_EQ(of(negation).violation, 0.0);
    EXPECT_EQ(of(negation).negated, 3.0);
}

// Comparisons with NaN are false, so a choice that moves to the right operand only on a successful
// comparison stays with the left, as std::max and std::min do. Operand order therefore matters:
// NaN on the left comes through, while NaN on the right leaves the 2 from 4 < 2.
TEST(constraint, a_nan_measure_or_a_tie_gives_the_left_operands) {
    const auto nan_left = make<en::bool_less_operator_h>(at("l", nan), at("r", 2));
    const auto two = make<en::bool_less_operator_h>(at("l", 4), at("r", 2));
    EXPECT_TRUE(std::isnan(of(make<en::bool_logical_and_operator_h>(nan_left, two)).violation));
    EXPECT_EQ(of(make<en::bool_logical_and_operator_h>(two, nan_left)).violation, 2.0);
    EXPECT_TRUE(std::isnan(of(make<en::bool_logical_or_operator_h>(nan_left, two)).violation));
}

// A right operand whose evaluation would throw: a close_to whose tolerance holds no double.
constraint_t throwing() {
    // Building the node does not read the tolerance, so the exception appears only on evaluation.
    return close_to(at("l", 1), at("r", 1), setting_t::make_from_strings("tol", "x", ""), tolerance("rel", 0));
}

TEST(constraint, logical_nodes_skip_the_right_operand_when_the_left_decides) {
    const auto right = throwing();
    // Proves that the operand really throws; without this the two expectations after it would show
    // nothing about skipping.
    EXPECT_THROW(right.getp()->evaluate(), std::bad_variant_access);
    EXPECT_FALSE(make<en::bool_logical_and_operator_h>(make<en::bool_value_h>(false), right).getp()->evaluate());
    EXPECT_TRUE(make<en::bool_logical_or_operator_h>(make<en::bool_value_h>(true), right).getp()->evaluate());
    // A true left operand does not settle an "and", so the right one is evaluated and its
    // exception passes through the node.
    EXPECT_THROW(make<en::bool_logical_and_operator_h>(make<en::bool_value_h>(true), right).getp()->evaluate(),
                 std::bad_variant_access);
}

TEST(constraint, close_to_tolerates_relative_to_the_left_value) {
    auto abs_tol = tolerance("abs", 0.6), rel_tol = tolerance("rel", 0.01);
    auto l = at("l", 100.0);
    // The constraint gets copies of the handles, so the changes made below through `l` and
    // `abs_tol` reach it without rebuilding. The allowed distance is 0.01 * 100 + 0.6 = 1.6.
    const auto c = close_to(l, at("r", 101.5), abs_tol, rel_tol);
    EXPECT_TRUE(c.getp()->evaluate());  // 1.5 <= 1.6
    abs_tol.getp()->set_value(0.4, false);
    EXPECT_FALSE(c.getp()->evaluate());  // 1.5 > 1.4
    // Now the distance is 200 - 101.5 = 98.5 and the tolerance 0.01 * 200 + 0 = 2.
    set_raw(l, 200.0);
    abs_tol.getp()->set_value(0.0, false);
    EXPECT_FALSE(c.getp()->evaluate());  // 98.5 > 2
    // A close_to node has no formula text: it reports failure and leaves the stream untouched.
    EXPECT_FALSE(text_of(c).complete);
    EXPECT_EQ(text_of(c).text, "");
}

// The penalty of close_to is 0 while it holds and grows with the distance beyond the tolerance,
// measured as the evaluation measures it (relative to the left value).
TEST(constraint, close_to_is_not_violated_while_it_holds) {
    auto abs_tol = tolerance("abs", 0.5), rel_tol = tolerance("rel", 0.01);
    auto l = at("l", 100.0), r = at("r", 101.0);
    const auto c = close_to(l, r, abs_tol, rel_tol);
    // Both measures come from the distance and the tolerance. At 100 and 101 the margin is 1.5 - 1
    // = 0.5; at 100 and 103 the excess is 3 - 1.5 = 1.5. The pair 100 and 98.5 lies exactly on the
    // limit, which still holds, so its margin is eps.
    const struct {
        double l, r;
        measures expected;
    } cases[] = {
        // Tolerance 0.01 * 100 + 0.5 = 1.5.
        {100.0, 101.0, {true, 0.0, 0.5}},
        {100.0, 98.5, {true, 0.0, eps}},
        {100.0, 103.0, {false, 1.5, 0.0}},
        {100.0, 96.0, {false, 2.5, 0.0}},
        // Tolerance 0.01 * 50 + 0.5 = 1: the left value counts, not the right.
        {50.0, 52.0, {false, 1.0, 0.0}},
        {nan, 1.0, {false, nan, nan}},
    };
    // One constraint serves all rows. Each row sets both operands before measuring, so nothing
    // carries over from the row before.
    for (const auto& k : cases) {
        set_raw(l, k.l);
        set_raw(r, k.r);
        const auto got = of(c);
        EXPECT_EQ(got.holds, k.expected.holds) << k.l << " " << k.r;
        EXPECT_TRUE(same(got.violation, k.expected.violation)) << k.l << " " << k.r << ": " << got.violation;
        EXPECT_TRUE(same(got.negated, k.expected.negated)) << k.l << " " << k.r << ": " << got.negated;
    }
}

// Nodes write from left to right and stop at the first operand that has no text, keeping what is
// already out. An "or" with a constant on the right ends after "|| ", while an "and" with close_to
// on the left ends after its opening parenthesis. Negation puts its own parentheses around an
// operand that already has some.
TEST(constraint, formula_texts) {
    const auto a = at("a", 1), b = at("b", 2);
    const struct {
        constraint_t c;
        text_t expected;
    } cases[] = {
        {make<en::bool_less_operator_h>(a, b), {true, "(a < b)"}},
        {make<en::bool_less_equal_operator_h>(a, b), {true, "(a <= b)"}},
        {make<en::bool_greater_operator_h>(a, b), {true, "(a > b)"}},
        {make<en::bool_greater_equal_operator_h>(a, b), {true, "(a >= b)"}},
        {make<en::bool_equal_to_operator_h>(a, b), {true, "(a == b)"}},
        {make<en::bool_not_equal_to_operator_h>(a, b), {true, "(a != b)"}},
        {make<en::bool_logical_not_operator_h>(make<en::bool_less_operator_h>(a, b)), {true, "(!((a < b)))"}},
        {make<en::bool_logical_or_operator_h>(make<en::bool_less_operator_h>(a, b), make<en::bool_value_h>(true)),
         {false, "((a < b) || "}},
        {make<en::bool_logical_and_operator_h>(close_to(a, b, tolerance("abs", 0), tolerance("rel", 0)),
                                               make<en::bool_less_operator_h>(a, b)),
         {false, "("}},
        {make<en::bool_value_h>(false), {false, ""}},
    };
    for (const auto& c : cases) {
        const auto got = text_of(c.c);
        EXPECT_EQ(got.complete, c.expected.complete) << c.expected.text;
        EXPECT_EQ(got.text, c.expected.text);
    }
    std::ostringstream out;
    // The opening parenthesis is written before the first operand, so it is already in the stream
    // when calling the empty std::function throws.
    EXPECT_THROW(make<en::bool_less_operator_h>(a, b).write_formula(out, nullptr), std::bad_function_call);
    EXPECT_EQ(out.str(), "(");
}

// A constant has no distance to measure, so eps stands for the non-zero side: the violation of
// false and the negated violation of true.
TEST(constraint, a_constant_truth) {
    EXPECT_FALSE(of(make<en::bool_value_h>(false)).holds);
    EXPECT_EQ(of(make<en::bool_value_h>(false)).violation, eps);
    EXPECT_EQ(of(make<en::bool_value_h>(false)).negated, 0.0);
    EXPECT_EQ(of(make<en::bool_value_h>(true)).negated, eps);
}

TEST(constraint, a_copied_logical_node_copies_its_operands_and_shares_the_free_parameters) {
    auto a = at("a", 1), b = at("b", 2);
    // Here the right operand is itself a node, b + c. The parameter list below shows a, b and c
    // but not the sum.
    const auto less = make<en::bool_less_operator_h>(a, make_plus_parameter(b, at("c", 0)));
    auto both = make<en::bool_logical_and_operator_h>(less, make<en::bool_value_h>(true));
    both.getp()->set_name("both");
    const constraint_t copy(ulvane::core::deep_copy, both);
    EXPECT_NE(copy.get_hash_int(), both.get_hash_int());
    EXPECT_EQ(copy.getp()->get_name(), "both");
    // The cast to a reference throws if the copy holds another kind of node, so it also checks
    // that the node type survived copying.
    const auto& node = dynamic_cast<const en::bool_logical_and_operator_h<constraint_t>&>(*copy.getp());
    // A different identity means the comparison below the "and" was copied too, and not merely
    // referred to again.
    EXPECT_NE(node.operand<0>().get_hash_int(), less.get_hash_int());
    const auto copied = node.operand<0>().get_parameters();
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[0].get_hash_int(), a.get_hash_int());
    EXPECT_EQ(copied[1].get_hash_int(), b.get_hash_int());
    // This sets the original `a`; the copy then sees 5 < 2 + 0 and fails, which it could not do
    // with a parameter of its own.
    set_raw(a, 5);
    EXPECT_FALSE(copy.getp()->evaluate());
    // `clone` returns a raw pointer that the caller owns, hence the unique_ptr.
    const std::unique_ptr<constraint_t> clone(both.clone());
    EXPECT_NE(clone->get_hash_int(), both.get_hash_int());
    EXPECT_TRUE(constraint_t(ulvane::core::deep_copy, constraint_t()).empty());
}

TEST(constraint, a_copied_close_to_shares_its_tolerances) {
    auto abs_tol = tolerance("abs", 1.0), rel_tol = tolerance("rel", 0.0);
    const auto c = close_to(at("l", 1), at("r", 1.5), abs_tol, rel_tol);
    constraint_t copy(ulvane::core::deep_copy, c);
    EXPECT_TRUE(copy.getp()->evaluate());
    // The distance is 0.5: within 1.0 before the change, beyond 0.1 after it. The copy notices
    // only because it refers to the same setting.
    abs_tol.getp()->set_value(0.1, false);
    EXPECT_FALSE(copy.getp()->evaluate());
    std::size_t settings = 0;
    // The absolute tolerance adds 1 and any other setting 10, so 11 stands for one visit to each
    // of the two. Another visit to either would shift the sum.
    copy.visit_settings([&](setting_t& s) { settings += s.get_hash_int() == abs_tol.get_hash_int() ? 1 : 10; }, 0);
    EXPECT_EQ(settings, 11u);
}

TEST(constraint, changes_of_operands_and_tolerances_reach_the_constraint) {
    auto a = at("a", 1);
    auto abs_tol = tolerance("abs", 1.0), rel_tol = tolerance("rel", 0.0);
    const auto c = close_to(a, at("b", 1.5), abs_tol, rel_tol);
    // The log starts after the constraint is built, so it records only the two changes below. A
    // new operand value arrives as 101 and a new tolerance as 100, in the order they were made.
    const event_log log(c);
    set_raw(a, 2.0);
    abs_tol.getp()->set_value(0.5, false);
    EXPECT_EQ(log.events, (std::vector<int>{101, 100}));
}

// A node starts with an empty name.
TEST(constraint, names) {
    auto c = make<en::bool_value_h>(true);
    EXPECT_EQ(c.getp()->get_name(), "");
    c.getp()->set_name("limit");
    EXPECT_EQ(c.getp()->get_name(), "limit");
}

}  // namespace
