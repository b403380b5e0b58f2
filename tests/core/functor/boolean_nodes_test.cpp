/*
 * Checks the nodes that yield truth values: comparisons, logical connectives and closeness within
 * tolerances. Small graphs of constants, variables or parameters are evaluated through
 * operand_value, mostly by way of a helper that takes the node template and deduces the operand
 * types. Other tests compare formula and GPU text; for GPU text the variables are first mapped to
 * indices in a codegen context, so that index 0 is written var_0. The tolerances are settings that
 * a node shares with the caller's handle, so a change made through the handle shows in later
 * evaluations and later texts.
 */
#include "ulvane/core/functor/boolean_nodes.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/functor/node_test_support.h"
#include "support/error_of.h"
#include "ulvane/core/entities/setting_value.h"

namespace {

using namespace node_test_support;
using ulvane::core::operand_value;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The operator is a template template parameter, so a test names only the node and the operand
// types follow from the arguments. The two may differ, for example a real functor on the left and
// a parameter on the right.
template <template <class, class, class> class Node, class L, class Rt>
bool holds(L left, Rt right) {
    return operand_value(node<Node<B, L, Rt>>(std::move(left), std::move(right)));
}

// A truth value that fails when evaluated.
class failing_truth_h final : public fn::abc_functor_h<B> {
public:
    failing_truth_h* clone() const override { return new failing_truth_h(*this); }
    // The exception is the probe: it tells a test whether the operand was evaluated at all.
    bool evaluate() override { throw std::runtime_error("evaluated"); }
    void save(ulvane::core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(ulvane::core::serialization::input_archive_t&, std::uint32_t) override {}
};

// The value comes from a real comparison node, 1 == 1 for true and 1 == 0 for false, so the
// connectives are tested on an operand that has to be evaluated.
B truth(bool value) {
    return node<fn::bool_functor_equal_to_operator_h<B, R, R>>(constant(1.0), constant(value ? 1.0 : 0.0));
}

// NaN is unordered, so == and the ordered comparisons give false and only != gives true. One
// comparison therefore cannot be computed as the negation of its opposite: 1 <= NaN is false, yet
// 1 > NaN must be false too.
TEST(boolean_nodes, comparisons_with_nan_are_false_but_not_equal_to) {
    EXPECT_FALSE((holds<fn::bool_functor_equal_to_operator_h>(constant(nan), constant(nan))));
    EXPECT_TRUE((holds<fn::bool_functor_not_equal_to_operator_h>(constant(nan), constant(nan))));
    EXPECT_FALSE((holds<fn::bool_functor_less_equal_operator_h>(constant(nan), constant(nan))));
    EXPECT_FALSE((holds<fn::bool_functor_greater_operator_h>(constant(1.0), constant(nan))));
    EXPECT_TRUE((holds<fn::bool_functor_greater_equal_operator_h>(constant(2.0), P::make_from_value(2.0))));
}

TEST(boolean_nodes, a_complex_value_equals_a_real_one_with_a_zero_imaginary_part) {
    // A negative zero compares equal to zero, so 2 - 0i still equals the real 2.
    EXPECT_TRUE((holds<fn::bool_functor_equal_to_operator_h>(constant(complex(2.0, -0.0)), constant(2.0))));
    EXPECT_FALSE((holds<fn::bool_functor_equal_to_operator_h>(constant(complex(2.0, 0.5)), constant(2.0))));
    EXPECT_TRUE(
        (holds<fn::bool_functor_not_equal_to_operator_h>(constant(complex(2.0, 0.5)), P::make_from_value(2.0))));
    EXPECT_TRUE(
        (holds<fn::bool_functor_equal_to_operator_h>(constant(complex(1.0, 2.0)), constant(complex(1.0, 2.0)))));
    // One NaN component is enough to make two values unequal, even though the imaginary parts
    // match.
    EXPECT_TRUE(
        (holds<fn::bool_functor_not_equal_to_operator_h>(constant(complex(nan, 2.0)), constant(complex(nan, 2.0)))));
}

TEST(boolean_nodes, and_and_or_skip_the_right_operand_when_the_left_decides) {
    const B failing(std::make_unique<failing_truth_h>());
    EXPECT_FALSE((holds<fn::bool_functor_logical_and_operator_h>(truth(false), failing)));
    EXPECT_TRUE((holds<fn::bool_functor_logical_or_operator_h>(truth(true), failing)));
    // With a true left operand the right one decides, so it must be evaluated and its exception
    // must come through. This also proves that the leaf does throw, without which the two checks
    // above would show nothing.
    EXPECT_THROW((holds<fn::bool_functor_logical_and_operator_h>(truth(true), failing)), std::runtime_error);
    EXPECT_TRUE((holds<fn::bool_functor_logical_and_operator_h>(truth(true), truth(true))));
    EXPECT_FALSE((holds<fn::bool_functor_logical_or_operator_h>(truth(false), truth(false))));
    EXPECT_TRUE(operand_value(node<fn::bool_functor_logical_not_operator_h<B, B>>(truth(false))));
}

// The absolute tolerance comes before the relative one. Both are settings, so swapping them would
// still compile.
B close_to(double l, double r, double abs_tol, double rel_tol) {
    return node<fn::bool_functor_close_to_h<B, R, R>>(constant(l), constant(r), tolerance("abs", abs_tol),
                                                      tolerance("rel", rel_tol));
}

// The results follow |l - r| <= abs + rel * |l|. With rel = 0.01, 100 against 99 gives 1 <= 1 and
// holds, while 99 against 100 gives 1 <= 0.99 and fails, so the order of the operands matters.
TEST(boolean_nodes, close_to_is_relative_to_the_left_value) {
    EXPECT_TRUE(operand_value(close_to(100.0, 99.0, 0.0, 0.01)));
    EXPECT_FALSE(operand_value(close_to(99.0, 100.0, 0.0, 0.01)));
    EXPECT_TRUE(operand_value(close_to(1.0, 1.5, 0.5, 0.0)));
    EXPECT_TRUE(operand_value(close_to(-2.0, -2.0, 0.0, 0.0)));
    // With both tolerances zero only equal values pass; the neighbouring double already fails.
    EXPECT_FALSE(operand_value(close_to(-2.0, std::nextafter(-2.0, 0.0), 0.0, 0.0)));
    // The difference of two equal infinities is NaN, and NaN <= 0 is false, so infinities are not
    // close even to themselves.
    EXPECT_FALSE(operand_value(close_to(inf, inf, 0.0, 0.0)));
    // Even an infinite tolerance does not admit a NaN difference.
    EXPECT_FALSE(operand_value(close_to(nan, 1.0, inf, 0.0)));
}

TEST(boolean_nodes, a_clone_of_close_to_shares_the_tolerances) {
    setting_t abs_tol = tolerance("abs", 0.0);
    const B f =
        node<fn::bool_functor_close_to_h<B, R, R>>(constant(1.0), constant(1.25), abs_tol, tolerance("rel", 0.0));
    // The copy is deep for the graph but not for the tolerances. At first |1 - 1.25| = 0.25
    // exceeds 0; after the original handle is set to 0.25 the copy holds, exactly at its inclusive
    // bound.
    B copy(ulvane::core::deep_copy, f);
    EXPECT_FALSE(operand_value(copy));
    abs_tol.getp()->set_value(ulvane::core::setting_value_t(0.25), false);
    EXPECT_TRUE(operand_value(copy));
    std::vector<std::string> names;
    // The order is part of the check: the node's own Name and Notes come first, then the absolute
    // and the relative tolerance.
    copy.getp()->visit_settings([&](setting_t& s) { names.push_back(s.getp()->get_name()); }, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Notes", "abs", "rel"}));
}

// The formula uses the variables' names, while GPU text uses their mapped indices and puts each
// operation in its own parentheses.
TEST(boolean_nodes, texts) {
    variable_t x("x"), y("y");
    const B less = node<fn::bool_functor_less_operator_h<B, R, R>>(identity(x), identity(y));
    const B negation = node<fn::bool_functor_logical_not_operator_h<B, B>>(less);
    EXPECT_EQ(negation.getp()->get_formula(), "!(x < y)");
    fn::gpu_codegen_context_t context;
    context.map_variable(x, 0);
    context.map_variable(y, 1);
    EXPECT_EQ(emitted(negation, context), "(!((var_0 < var_1)))");
    setting_t abs_tol = tolerance("abs", 0.5);
    const B near =
        node<fn::bool_functor_close_to_h<B, R, R>>(identity(x), identity(y), abs_tol, tolerance("rel", 1e-3));
    const std::string text = emitted(near, context);
    // The operands are bound to _l and _r first because the left one is used twice; its text,
    // however long, is then written and computed once.
    EXPECT_EQ(text, "[&]() -> bool { double _l=var_0; double _r=var_1; return fabsf(_l-_r)<=0.5+0.001*fabsf(_l); }()");
    // The tolerances are the values at emission.
    abs_tol.getp()->set_value(ulvane::core::setting_value_t(2.0), false);
    EXPECT_EQ(emitted(near, context),
              "[&]() -> bool { double _l=var_0; double _r=var_1; return fabsf(_l-_r)<=2+0.001*fabsf(_l); }()");
    EXPECT_EQ(near.getp()->get_formula(), "close_to(x, y)");
}

// Six significant digits as the "C" locale writes them, whatever the stream's locale and
// precision; no literal spells an infinite or NaN tolerance.
TEST(boolean_nodes, close_to_writes_its_tolerances_with_six_digits_in_any_stream) {
    variable_t x("x"), y("y");
    fn::gpu_codegen_context_t context;
    context.map_variable(x, 0);
    context.map_variable(y, 1);
    struct row {
        double value;
        const char* text;
    };
    // Seven digits no longer fit, so 1234567 is rounded to 1.23457e+06, while 123456 stays plain.
    // A negative zero keeps its sign, and the non-finite values become macro names.
    for (const row& r : {row{0.0, "0"}, row{-0.0, "-0"}, row{1e-300, "1e-300"},
                         row{std::numeric_limits<double>::denorm_min(), "4.94066e-324"}, row{0.1, "0.1"},
                         row{1.0 / 3.0, "0.333333"}, row{1234567.0, "1.23457e+06"}, row{123456.0, "123456"},
                         row{1e300, "1e+300"}, row{inf, "INFINITY"}, row{-inf, "-INFINITY"}, row{nan, "NAN"}}) {
        // Makes a new setting from the row's value, which may be negative, infinite or NaN. The
        // value serves as both tolerances, so the expected text contains it twice.
        const auto unbounded = [&](const char* name) {
            return setting_t(
                std::make_unique<ulvane::core::entities::setting_h<setting_t, double>>(name, r.value, "", false));
        };
        const B near =
            node<fn::bool_functor_close_to_h<B, R, R>>(identity(x), identity(y), unbounded("abs"), unbounded("rel"));
        const std::string expected =
            std::string("[&]() -> bool { double _l=var_0; double _r=var_1; return fabsf(_l-_r)<=") + r.text + "+" +
            r.text + "*fabsf(_l); }()";
        EXPECT_EQ(emitted(near, context), expected) << r.value;
        // German number formatting writes a decimal comma, which would turn 0.1 into 0,1 and break
        // the kernel text.
        EXPECT_EQ(emitted_in_german(near, context), expected) << r.value;
    }
}

// One complex operand is enough for the refusal; the right side here is real. The refusal is an
// error raised during emission, not when the node is built.
TEST(boolean_nodes, comparisons_of_complex_values_refuse_gpu_text) {
    variable_t x("x"), y("y");
    fn::gpu_codegen_context_t context;
    context.map_variable(x, 0);
    context.map_variable(y, 1);
    const B equal = node<fn::bool_functor_equal_to_operator_h<B, C, R>>(complex_pair("z", x, y), identity(x));
    EXPECT_EQ(
        error_of([&] { emitted(equal, context); }),
        "GPU JIT: complex equal_to node does not support CUDA codegen (the kernel text is real single precision)");
}

}  // namespace
