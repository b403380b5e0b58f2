/*
 * Checks the one-operand elementary functor nodes against the standard library, for real and
 * complex operands, including domain edges and signed zeros. Nodes are built over constants and
 * evaluated through operand_value, or built over variables mapped in a codegen context to compare
 * the GPU text. Complex operands evaluate normally but are refused by the GPU path.
 */
#include "ulvane/core/functor/elementary_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/functor/node_test_support.h"
#include "support/error_of.h"

namespace {

using namespace node_test_support;
using ulvane::core::operand_value;

TEST(elementary_nodes, domain_edges_follow_the_standard_library) {
    EXPECT_TRUE(std::isnan(operand_value(node<fn::sqrt_functor_h<R, R>>(constant(-4.0)))));
    // The same -4 is in the domain once the operand is complex. The imaginary part is +0.0, which
    // selects the root 2i; with -0.0 the standard square root gives -2i.
    EXPECT_EQ(operand_value(node<fn::sqrt_functor_h<C, C>>(constant(complex(-4.0, 0.0)))), complex(0.0, 2.0));
    EXPECT_EQ(operand_value(node<fn::log_functor_h<R, R>>(constant(0.0))), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(operand_value(node<fn::log_functor_h<R, R>>(constant(-1.0)))));
    EXPECT_TRUE(std::isnan(operand_value(node<fn::acos_functor_h<R, R>>(constant(2.0)))));
}

TEST(elementary_nodes, parts_of_a_real_operand) {
    EXPECT_EQ(operand_value(node<fn::imag_functor_h<R, R>>(constant(3.0))), 0.0);
    EXPECT_EQ(operand_value(node<fn::real_functor_h<R, R>>(constant(3.0))), 3.0);
    // As in std::norm, the result is the squared magnitude: (-3) * (-3) = 9, not 3.
    EXPECT_EQ(operand_value(node<fn::norm_functor_h<R, R>>(constant(-3.0))), 9.0);
    // The sign bit decides, not a comparison with zero: -0.0 < 0 is false, yet its argument is pi.
    EXPECT_EQ(operand_value(node<fn::arg_functor_h<R, R>>(constant(-0.0))), std::numbers::pi);
    EXPECT_EQ(operand_value(node<fn::arg_functor_h<R, R>>(constant(0.0))), 0.0);
    // The operand is still evaluated: one that fails makes imag fail.
    const R failing = node<fn::identity_functor_h<R>>();
    EXPECT_THROW(operand_value(node<fn::imag_functor_h<R, R>>(failing)), std::out_of_range);
}

TEST(elementary_nodes, parts_of_a_complex_operand) {
    const C z = constant(complex(3.0, 4.0));
    EXPECT_EQ(operand_value(node<fn::abs_functor_h<R, C>>(z)), 5.0);
    EXPECT_EQ(operand_value(node<fn::norm_functor_h<R, C>>(z)), 25.0);
    EXPECT_EQ(operand_value(node<fn::real_functor_h<R, C>>(z)), 3.0);
    EXPECT_EQ(operand_value(node<fn::imag_functor_h<R, C>>(z)), 4.0);
    EXPECT_EQ(operand_value(node<fn::arg_functor_h<R, C>>(z)), std::atan2(4.0, 3.0));
    EXPECT_EQ(operand_value(node<fn::conj_functor_h<C, C>>(constant(complex(1.0, 2.0)))), complex(1.0, -2.0));
    const complex of_real = operand_value(node<fn::conj_functor_h<C, R>>(constant(2.5)));
    EXPECT_EQ(of_real.real(), 2.5);
    EXPECT_EQ(of_real.imag(), 0.0);
    // Negating the zero imaginary part gives -0.0, which compares equal to 0.0, so the check above
    // cannot tell the two apart and the sign bit needs its own.
    EXPECT_TRUE(std::signbit(of_real.imag()));
}

TEST(elementary_nodes, the_common_logarithm_of_a_complex_value) {
    const complex z(-2.0, 0.5);
    const complex expected = std::log(z) / std::log(10.0);
    const complex value = operand_value(node<fn::log10_functor_h<C, C>>(constant(z)));
    // The tolerance scales with the modulus of the whole result, about 1.3 here, so both parts are
    // allowed roughly 5e-16 whatever their own size.
    EXPECT_NEAR(value.real(), expected.real(), 4e-16 * std::abs(expected));
    EXPECT_NEAR(value.imag(), expected.imag(), 4e-16 * std::abs(expected));
}

TEST(elementary_nodes, an_empty_operand_prints_nothing) {
    // The extra parentheses keep the comma between the template arguments from splitting the macro
    // argument.
    EXPECT_EQ((fn::sin_functor_h<R, R>().get_formula()), "sin()");
    EXPECT_EQ((fn::conj_functor_h<C, R>().get_formula()), "conj()");
}

TEST(elementary_nodes, gpu_text) {
    variable_t x("x");
    fn::gpu_codegen_context_t context;
    context.map_variable(x, 0);
    EXPECT_EQ(emitted(node<fn::sin_functor_h<R, R>>(identity(x)), context), "sinf(var_0)");
    // Nested nodes expand in place into a single expression, with no intermediate variable.
    EXPECT_EQ(emitted(node<fn::abs_functor_h<R, R>>(node<fn::log2_functor_h<R, R>>(identity(x))), context),
              "fabsf(log2f(var_0))");
    // The parts of a complex number have none.
    EXPECT_EQ(error_of([&] { emitted(node<fn::real_functor_h<R, R>>(identity(x)), context); }),
              "GPU JIT: this functor type does not support CUDA codegen yet");
}

// Single-precision real text cannot carry a complex value: complex nodes refuse rather than
// write the text of a real function.
TEST(elementary_nodes, complex_nodes_refuse_gpu_text) {
    variable_t x("x"), y("y");
    fn::gpu_codegen_context_t context;
    // Both variables are mapped, so a missing mapping cannot be what raises the errors below.
    context.map_variable(x, 0);
    context.map_variable(y, 1);
    const C z = complex_pair("z", x, y);
    std::ostringstream out;
    EXPECT_EQ(error_of([&] { node<fn::sin_functor_h<C, C>>(z).getp()->emit_gpu_code(out, context); }),
              "GPU JIT: complex sin node does not support CUDA codegen (the kernel text is real single precision)");
    // The result of abs is real, but the complex operand is enough for the node to refuse.
    EXPECT_EQ(error_of([&] { node<fn::abs_functor_h<R, C>>(z).getp()->emit_gpu_code(out, context); }),
              "GPU JIT: complex abs node does not support CUDA codegen (the kernel text is real single precision)");
    // Both refusals come before anything is written, so the caller's stream holds no partial text.
    EXPECT_EQ(out.str(), "");
}

}  // namespace
