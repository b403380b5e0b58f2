/*
 * Checks the nodes that fold a list of operands into one number: sum, mean, product, variance,
 * standard deviation, maximum and minimum. Each kind is wrapped in a function from an operand list
 * to a handle, so one loop can put several kinds through the same check. The tests compare values
 * with a shared case table, then cover the empty list, the order of evaluation, the texts,
 * cloning, threads and the archive.
 */
#include "ulvane/core/functor/reduction_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/entities/reduction_cases.h"
#include "core/functor/node_test_support.h"
#include "core/functor/test_functors.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace node_test_support;
using ulvane::core::array_t;

// Stands for "no expected value" in the round trip test: NaN equals nothing, so a class name
// without an entry there fails the comparison.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Takes the node class as a template, so that each kind below is one instantiation with the same
// signature.
template <template <class, class> class Node>
R reduction(std::vector<R> args) {
    return node<Node<R, R>>(std::move(args));
}

std::vector<R> constants(const std::vector<double>& values) {
    std::vector<R> out;
    for (double v : values) out.push_back(constant(v));
    return out;
}

using make_t = std::function<R(std::vector<R>)>;
const make_t sum = reduction<fn::sum_functor_h>, mean = reduction<fn::mean_functor_h>,
             product = reduction<fn::product_functor_h>, variance = reduction<fn::variance_functor_h>,
             stddev = reduction<fn::stddev_functor_h>, max = reduction<fn::max_functor_h>,
             min = reduction<fn::min_functor_h>;

class reduction_nodes_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_node_classes(); }
    variable_t a{"a"}, b{"b"}, c{"c"};
};

TEST_F(reduction_nodes_test, values_of_each_kind) {
    // The lookup by at() throws for a kind that is not in this map, so a new kind in the case
    // table cannot be skipped silently.
    const std::map<std::string, make_t> make{
        {"sum", sum},       {"mean", mean}, {"product", product}, {"variance", variance},
        {"stddev", stddev}, {"max", max},   {"min", min}};
    // The loop's c is a table row and hides the fixture's variable c.
    for (const auto& c : reduction_cases::cases()) {
        R f = make.at(c.kind)(constants(c.args));
        // NaN differs from itself and needs the separate branch. The other values are compared
        // exactly, so a change in the order of a node's arithmetic can show up here as a rounding
        // difference.
        const double value = f.getp()->evaluate();
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value)) << reduction_cases::describe(c);
        else
            EXPECT_EQ(value, c.expected) << reduction_cases::describe(c);
    }
}

TEST_F(reduction_nodes_test, max_and_min_of_no_operand_refuse_to_evaluate_and_to_emit) {
    for (const make_t& make : {max, min}) {
        // Building the node with an empty list succeeds; the refusal comes only when it is used.
        R empty = make({});
        fn::gpu_codegen_context_t context;
        for (const std::function<void()>& use : std::vector<std::function<void()>>{
                 [&] { (void)empty.getp()->evaluate(); }, [&] { (void)emitted(empty, context); }}) {
            try {
                use();
                ADD_FAILURE() << "no exception";
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "invalid vector subscript");
            }
        }
    }
}

// A variance of fewer than two operands evaluates none; the others evaluate each operand once.
TEST_F(reduction_nodes_test, operands_are_evaluated_once_in_list_order) {
    std::vector<double> seen;
    const auto probe = [&](const variable_t& v) {
        return test_functors::probe(v, [&seen](double x) { seen.push_back(x); });
    };
    a.set_value(1.0);
    b.set_value(2.0);
    c.set_value(3.0);
    // One operand gives variance 0 without being evaluated, so its probe records nothing.
    R single = variance({probe(a)});
    EXPECT_EQ(single.getp()->evaluate(), 0.0);
    EXPECT_TRUE(seen.empty());
    for (const make_t& make : {sum, mean, product, variance, stddev, max, min}) {
        seen.clear();
        // The list is deliberately not in name order: c, a, b must record 3, 1, 2, where an
        // evaluation sorted by name would record 1, 2, 3. A second pass over the operands, as a
        // variance might make for its mean, would record six values.
        R f = make({probe(c), probe(a), probe(b)});
        (void)f.getp()->evaluate();
        EXPECT_EQ(seen, (std::vector<double>{3.0, 1.0, 2.0})) << f.getp()->get_formula();
    }
}

TEST_F(reduction_nodes_test, formula_texts) {
    EXPECT_EQ(sum({identity(a), identity(b)}).getp()->get_formula(), "sum(a, b)");
    EXPECT_EQ(stddev({identity(a), constant(2.5), identity(c)}).getp()->get_formula(), "stddev(a, 2.5, c)");
    EXPECT_EQ(mean({}).getp()->get_formula(), "mean()");
    EXPECT_EQ(max({identity(b)}).getp()->get_formula(), "max(b)");
    // An empty handle prints as nothing but keeps its place, hence the separator before the
    // bracket.
    EXPECT_EQ(product({identity(a), R()}).getp()->get_formula(), "product(a, )");
}

TEST_F(reduction_nodes_test, max_and_min_nest_their_gpu_calls_to_the_left) {
    fn::gpu_codegen_context_t context;
    context.map_variable(a, 0);
    context.map_variable(b, 1);
    context.map_variable(c, 2);
    // Three operands take two calls, the result of the first being the left argument of the
    // second. A single operand needs no call and yields its own text.
    EXPECT_EQ(emitted(min({identity(a), identity(b), identity(c)}), context), "fminf(fminf(var_0, var_1), var_2)");
    EXPECT_EQ(emitted(max({identity(c), identity(a)}), context), "fmaxf(var_2, var_0)");
    EXPECT_EQ(emitted(max({identity(b)}), context), "var_1");
    // These kinds have no kernel text and must throw rather than emit something partial.
    for (const make_t& make : {sum, mean, product, variance, stddev}) {
        try {
            (void)emitted(make({identity(a), identity(b)}), context);
            ADD_FAILURE() << "no refusal";
        } catch (const ulvane::ulvane_exc& e) {
            EXPECT_STREQ(e.what(), "GPU JIT: this functor type does not support CUDA codegen yet");
        }
    }
}

TEST_F(reduction_nodes_test, a_clone_owns_copies_of_its_operands) {
    // The third operand is an empty handle, which the clone must carry over as empty; it adds
    // nothing to the variable list, leaving a and b.
    R source = variance({identity(a), identity(b), R()});
    R copy(ulvane::core::deep_copy, source);
    const auto& source_args = dynamic_cast<const fn::variance_functor_h<R>&>(*source.getp()).args();
    const auto& copy_args = dynamic_cast<const fn::variance_functor_h<R>&>(*copy.getp()).args();
    ASSERT_EQ(copy_args.size(), 3u);
    EXPECT_NE(copy_args[0].get_hash_int(), source_args[0].get_hash_int());
    EXPECT_TRUE(copy_args[2].empty());
    EXPECT_EQ(copy.getp()->get_variables().size(), 2u);
}

// Each worker evaluates its own copy with its own scratch list: variance(x, 2x, 3x) = x^2.
TEST_F(reduction_nodes_test, a_parallel_evaluation_gives_every_point_its_variance) {
    const variable_t x("x");
    R f = variance({identity(x), node<fn::multiply_functor_h<R, R, R>>(constant(2.0), identity(x)),
                    node<fn::multiply_functor_h<R, R, R>>(constant(3.0), identity(x))});
    f.getp()->set_num_threads(4);
    const std::size_t points = 4000;
    array_t<double> coordinates(points), out(points);
    // The coordinates are whole numbers from 0 to 49, so the sums, means and squares are whole too
    // and the results can be compared exactly. At x = 3 the operands are 3, 6, 9 with mean 6, and
    // (9 + 0 + 9) / 2 = 9.
    for (std::size_t k = 0; k < points; ++k) coordinates[k] = static_cast<double>(k % 50);
    f.getp()->evaluate_array(coordinates, out, false);
    for (std::size_t k = 0; k < points; ++k) ASSERT_EQ(out[k], coordinates[k] * coordinates[k]) << k;
}

TEST_F(reduction_nodes_test, a_reduction_round_trips_with_its_list) {
    for (const make_t& make : {sum, mean, product, variance, stddev, max, min}) {
        const R source = make({identity(a), identity(c), constant(-4.0)});
        const std::string bytes = saved(source);
        R back = loaded<R>(bytes);
        // The name comes from the bytes, so the expected value also checks that each kind was
        // saved under its own class.
        const std::string name = first_class_name(bytes);
        // a = 1, c = 7, -4: sum 4, mean 4/3, product -28, squares 1/9 + 289/9 + 256/9 = 546/9 over 2: variance 91/3,
        // max 7, min -4
        const double expected = name == "sum_functor_handler"        ? 4.0
                                : name == "mean_functor_handler"     ? 4.0 / 3.0
                                : name == "product_functor_handler"  ? -28.0
                                : name == "variance_functor_handler" ? 91.0 / 3.0
                                : name == "stddev_functor_handler"   ? std::sqrt(91.0 / 3.0)
                                : name == "max_functor_handler"      ? 7.0
                                : name == "min_functor_handler"      ? -4.0
                                                                     : nan;
        // The coordinates go to a and c in that order. Thirds are rounded, so the comparison
        // allows a few units in the last place.
        EXPECT_DOUBLE_EQ(back.getp()->evaluate_with({1.0, 7.0}), expected) << name;
        EXPECT_EQ(back.getp()->get_formula(), source.getp()->get_formula());
    }
}

}  // namespace
