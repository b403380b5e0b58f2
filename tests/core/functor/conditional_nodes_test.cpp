/*
 * Checks the node that chooses between two branches by a condition, both as evaluated and as GPU
 * text. Evaluation must touch the chosen branch only, which leaves that throw make visible. As GPU
 * text a conditional is not an expression: it writes a declaration and an if/else block to the
 * context's current statements and hands back the name of the result variable for the enclosing
 * text to use. Nested conditionals therefore depend on the context's stack of statement streams,
 * which must be balanced again after success and after failure.
 */
#include "ulvane/core/functor/conditional_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/functor/node_test_support.h"
#include "support/error_of.h"

namespace {

using namespace node_test_support;
using ulvane::core::operand_value;

// A leaf that fails whenever it is evaluated, and writes "bad" as GPU text.
template <class T>
class failing_leaf_h final : public fn::abc_functor_h<ulvane::core::functor_t<T>> {
public:
    failing_leaf_h* clone() const override { return new failing_leaf_h(*this); }
    T evaluate() override { throw std::runtime_error("the unchosen branch was evaluated"); }
    void emit_gpu_code(std::ostream& out, fn::gpu_codegen_context_t&) const override { out << "bad"; }
    void save(ulvane::core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(ulvane::core::serialization::input_archive_t&, std::uint32_t) override {}
};

// The value type is a parameter so that the leaf can stand in for a real or a complex branch.
template <class T>
ulvane::core::functor_t<T> failing() {
    return ulvane::core::functor_t<T>(std::make_unique<failing_leaf_h<T>>());
}

// GoogleTest builds a new fixture object for each test, so the variables, the body and the counter
// behind the generated names start afresh and the expected numbers begin at 0.
class conditional_test : public ::testing::Test {
protected:
    void SetUp() override {
        context.map_variable(x, 0);
        context.map_variable(y, 1);
    }
    B less() const { return node<fn::bool_functor_less_operator_h<B, R, R>>(identity(x), identity(y)); }
    // Covers real branches with a real result; tests with complex or parameter branches build
    // their node directly.
    R choose(B condition, R if_true, R if_false) const {
        return node<fn::conditional_functor_h<R, B, R, R>>(std::move(condition), std::move(if_true),
                                                           std::move(if_false));
    }

    variable_t x{"x"}, y{"y"};
    fn::gpu_codegen_context_t context;
};

TEST_F(conditional_test, the_unchosen_branch_is_never_evaluated) {
    const R f = choose(less(), failing<double>(), identity(y));
    // The values are set after the graph is built, and the nodes see them because they share x and
    // y. Here 2 < 1 is false, so y is returned and the failing leaf stays untouched.
    x.set_value(2.0);
    y.set_value(1.0);
    EXPECT_EQ(operand_value(f), 1.0);
    const R g = choose(less(), identity(x), failing<double>());
    x.set_value(0.5);
    EXPECT_EQ(operand_value(g), 0.5);
    // The condition is computed anew at each evaluation: 3 < 1 is now false, so the same graph
    // reaches the leaf it skipped before, which also proves that the leaf throws.
    x.set_value(3.0);
    EXPECT_THROW(operand_value(g), std::runtime_error);
}

TEST_F(conditional_test, a_real_branch_of_a_complex_conditional_has_a_zero_imaginary_part) {
    const C f = node<fn::conditional_functor_h<C, B, R, C>>(less(), constant(2.5), failing<complex>());
    x.set_value(0.0);
    y.set_value(1.0);
    const complex value = operand_value(f);
    EXPECT_EQ(value, complex(2.5, 0.0));
    // Equality cannot tell 0.0 from -0.0, so the sign of the imaginary part is checked separately.
    EXPECT_FALSE(std::signbit(value.imag()));
}

TEST_F(conditional_test, formula_text) {
    const P p = P::make_from_name("p");
    const B less_p = node<fn::bool_functor_less_operator_h<B, R, P>>(identity(x), p);
    const R f = node<fn::conditional_functor_h<R, B, R, P>>(less_p, identity(x), p);
    // The parentheses around x < p belong to the comparison's own text; the conditional only adds
    // the commas.
    EXPECT_EQ(f.getp()->get_formula(), "cond((x < p), x, p)");
}

TEST_F(conditional_test, gpu_text_is_a_block_of_statements_and_its_result_name) {
    EXPECT_EQ(emitted(choose(less(), identity(x), constant(2.0)), context), "_cond_res_0");
    EXPECT_EQ(context.body(),
              "        double _cond_res_0;\n"
              "        if ((var_0 < var_1)) {\n"
              "            _cond_res_0 = static_cast<double>(var_0);\n"
              "        } else {\n"
              "            _cond_res_0 = static_cast<double>(2.0);\n"
              "        }\n");
}

// Result names and tau names draw on one counter, so the tau name uses up 2 and the next
// conditional gets 3. No number is given out twice, whatever the prefix.
TEST_F(conditional_test, every_generated_name_takes_the_next_number) {
    EXPECT_EQ(emitted(choose(less(), identity(x), identity(y)), context), "_cond_res_0");
    EXPECT_EQ(emitted(choose(less(), identity(x), identity(y)), context), "_cond_res_1");
    EXPECT_EQ(context.make_tau_name(), "_tau_2");
    EXPECT_EQ(emitted(choose(less(), identity(x), identity(y)), context), "_cond_res_3");
}

// The outer node takes number 0 before its branches are written, so the inner one gets 1. The
// inner block has to stand inside the else arm, ahead of the assignment that reads _cond_res_1;
// written before the outer if, it would run whichever arm is chosen. Its indentation is the same
// as at the top level.
TEST_F(conditional_test, a_conditional_in_a_branch_writes_its_block_inside_that_arm) {
    const R inner = choose(less(), identity(y), identity(x));
    EXPECT_EQ(emitted(choose(less(), identity(x), inner), context), "_cond_res_0");
    EXPECT_EQ(context.body(),
              "        double _cond_res_0;\n"
              "        if ((var_0 < var_1)) {\n"
              "            _cond_res_0 = static_cast<double>(var_0);\n"
              "        } else {\n"
              "        double _cond_res_1;\n"
              "        if ((var_0 < var_1)) {\n"
              "            _cond_res_1 = static_cast<double>(var_1);\n"
              "        } else {\n"
              "            _cond_res_1 = static_cast<double>(var_0);\n"
              "        }\n"
              "            _cond_res_0 = static_cast<double>(_cond_res_1);\n"
              "        }\n");
    EXPECT_EQ(context.statement_depth(), 0u);
}

// A branch whose emission fails leaves the statement stack as the emission found it.
TEST_F(conditional_test, a_failed_emission_restores_the_statement_stack) {
    // A unary plus node has no GPU text, so emitting it raises the error this test needs.
    const R refusing = node<fn::unary_plus_functor_h<R, R>>(identity(x));
    // The refusing node sits in an arm of the inner conditional, which itself sits in an arm of
    // the outer one, so the error has to unwind through both.
    const R nested = choose(less(), identity(x), choose(less(), refusing, identity(y)));
    EXPECT_EQ(error_of([&] { emitted(nested, context); }),
              "GPU JIT: this functor type does not support CUDA codegen yet");
    EXPECT_EQ(context.statement_depth(), 0u);
    std::ostringstream outer;
    // The second round starts with a stream already on the stack. Cleaning up must go back to that
    // depth of 1, not empty the stack.
    context.push_statements(outer);
    EXPECT_EQ(error_of([&] { emitted(choose(less(), identity(x), nested), context); }),
              "GPU JIT: this functor type does not support CUDA codegen yet");
    EXPECT_EQ(context.statement_depth(), 1u);
    // Comparing addresses shows that the caller's own stream is on top again, which the depth
    // alone would not.
    EXPECT_EQ(&context.current_statements(), &outer);
}

TEST_F(conditional_test, complex_conditionals_refuse_gpu_text) {
    const C f = node<fn::conditional_functor_h<C, B, C, C>>(less(), complex_pair("z", x, y), complex_pair("w", y, x));
    EXPECT_EQ(error_of([&] { emitted(f, context); }),
              "GPU JIT: complex conditional node does not support CUDA codegen (the kernel text is real single "
              "precision)");
    // The refusal comes before anything is written, so no half-finished block is left in the body.
    EXPECT_EQ(context.body(), "");
}

}  // namespace
