/*
 * Evaluates the arithmetic nodes at values where rounding, signed zeros, NaN and branch choice
 * matter, and then compares the GPU text they emit. Two-operand values go through value_of, which
 * wraps the operands in a node and evaluates it at once. The GPU tests share a fixture whose
 * context maps x and y to var_0 and var_1 and gathers parameters and statements as nodes are
 * emitted, so the order of calls within a test decides indices such as params[1]. The last tests
 * look at formulas, parameter operands and what a deep copy shares.
 */
#include "ulvane/core/functor/arithmetic_nodes.h"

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

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The caller names the node and the result functor F, while the operand types are deduced, so real
// and complex operands can be mixed.
template <template <class, class, class> class Node, class F, class L, class Rt>
typename F::value_type value_of(L left, Rt right) {
    return operand_value(node<Node<F, L, Rt>>(std::move(left), std::move(right)));
}

TEST(arithmetic_nodes, a_zero_divisor_follows_ieee_rules) {
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // argument.
    EXPECT_EQ((value_of<fn::divide_functor_h, R>(constant(1.0), constant(0.0))), inf);
    EXPECT_EQ((value_of<fn::divide_functor_h, R>(constant(-1.0), constant(0.0))), -inf);
    EXPECT_TRUE(std::isnan(value_of<fn::divide_functor_h, R>(constant(0.0), constant(0.0))));
}

TEST(arithmetic_nodes, complex_division_by_the_scaled_method) {
    const complex by_zero = value_of<fn::divide_functor_h, C>(constant(complex(1.0, 0.0)), constant(complex(0.0, 0.0)));
    EXPECT_EQ(by_zero.real(), inf);
    EXPECT_TRUE(std::isnan(by_zero.imag()));
    const complex by_nan = value_of<fn::divide_functor_h, C>(constant(complex(1.0, 1.0)), constant(complex(nan, 0.0)));
    EXPECT_TRUE(std::isnan(by_nan.real()));
    EXPECT_TRUE(std::isnan(by_nan.imag()));
    // (1 + 2i) / (3 + 4i) = (11 + 2i) / 25 and 2 / (1 - i) = 1 + i, both branches of the method.
    const complex quotient =
        value_of<fn::divide_functor_h, C>(constant(complex(1.0, 2.0)), constant(complex(3.0, 4.0)));
    // One unit in the last place of 0.44 is about 5.6e-17, so 1e-16 allows for a single rounding
    // step.
    EXPECT_NEAR(quotient.real(), 0.44, 1e-16);
    EXPECT_NEAR(quotient.imag(), 0.08, 1e-16);
    // Here the divisor's parts are equal in size, whereas in 3 + 4i the imaginary part is larger,
    // and that comparison selects the branch.
    EXPECT_EQ((value_of<fn::divide_functor_h, C>(constant(2.0), constant(complex(1.0, -1.0)))), complex(1.0, 1.0));
    EXPECT_EQ((value_of<fn::divide_functor_h, C>(constant(complex(4.0, -1.0)), constant(2.0))), complex(2.0, -0.5));
}

TEST(arithmetic_nodes, signs_of_zero_parts) {
    const complex difference = value_of<fn::minus_functor_h, C>(constant(3.0), constant(complex(1.0, 0.0)));
    EXPECT_EQ(difference, complex(2.0, 0.0));
    // 0.0 == -0.0 holds, so EXPECT_EQ cannot see the sign. Subtracting as 0 - 0 gives the +0 asked
    // for here, while negating the imaginary part would give -0.
    EXPECT_FALSE(std::signbit(difference.imag()));
    const complex sum = value_of<fn::plus_functor_h, C>(constant(complex(2.0, -0.0)), constant(1.0));
    EXPECT_EQ(sum, complex(3.0, 0.0));
    // The opposite case: the real summand must leave the imaginary part alone, since -0 + 0 would
    // round to +0.
    EXPECT_TRUE(std::signbit(sum.imag()));
    const double negated = operand_value(node<fn::unary_minus_functor_h<R, R>>(constant(0.0)));
    // Computing 0 - x instead of -x would give +0 here.
    EXPECT_TRUE(std::signbit(negated));
    const complex negated_z = operand_value(node<fn::unary_minus_functor_h<C, C>>(constant(complex(0.0, -0.0))));
    EXPECT_TRUE(std::signbit(negated_z.real()));
    EXPECT_FALSE(std::signbit(negated_z.imag()));
}

TEST(arithmetic_nodes, the_real_power_is_the_c_library_one_and_the_complex_power_the_principal_branch) {
    // pow with a negative base and a non-integer exponent has no real result, hence NaN; the
    // complex node takes the same numbers to 8^(1/3) = 2 at an angle of pi/3.
    EXPECT_TRUE(std::isnan(value_of<fn::power_functor_h, R>(constant(-8.0), constant(1.0 / 3.0))));
    const complex root = value_of<fn::power_functor_h, C>(constant(-8.0), constant(complex(1.0 / 3.0, 0.0)));
    // 2 e^(i pi/3) = 1 + i sqrt(3)
    EXPECT_NEAR(root.real(), 1.0, 4e-16);
    EXPECT_NEAR(root.imag(), std::sqrt(3.0), 8e-16);
    // A non-negative real base with a real exponent: a zero imaginary part signed as the exponent.
    const complex square = value_of<fn::power_functor_h, C>(constant(4.0), constant(complex(-0.5, 0.0)));
    EXPECT_EQ(square.real(), 0.5);
    EXPECT_TRUE(std::signbit(square.imag()));
    const complex flipped = value_of<fn::power_functor_h, C>(constant(complex(4.0, -0.0)), constant(0.5));
    EXPECT_EQ(flipped, complex(2.0, 0.0));
    EXPECT_TRUE(std::signbit(flipped.imag()));
    // i^i = e^(-pi/2)
    const complex i_to_i = value_of<fn::power_functor_h, C>(constant(complex(0.0, 1.0)), constant(complex(0.0, 1.0)));
    EXPECT_NEAR(i_to_i.real(), std::exp(-std::numbers::pi / 2), 1e-16);
    EXPECT_EQ(i_to_i.imag(), 0.0);
}

class arithmetic_gpu_test : public ::testing::Test {
protected:
    std::string text_of(const R& f) { return emitted(f, context); }
    R power(R base, R exponent) { return node<fn::power_functor_h<R, R, R>>(std::move(base), std::move(exponent)); }
    R power(R base, P exponent) { return node<fn::power_functor_h<R, R, P>>(std::move(base), std::move(exponent)); }

    variable_t x{"x"}, y{"y"};
    fn::gpu_codegen_context_t context;
    void SetUp() override {
        context.map_variable(x, 0);
        context.map_variable(y, 1);
    }
};

// A constant exponent whose evaluation fails, and which writes "e".
class failing_exponent_h final : public fn::abc_functor_h<R> {
public:
    failing_exponent_h* clone() const override { return new failing_exponent_h(*this); }
    double evaluate() override { throw std::runtime_error("no value"); }
    void emit_gpu_code(std::ostream& out, fn::gpu_codegen_context_t&) const override { out << "e"; }
    void save(ulvane::core::serialization::output_archive_t&, std::uint32_t) const override {}
    void load(ulvane::core::serialization::input_archive_t&, std::uint32_t) override {}
};

TEST_F(arithmetic_gpu_test, a_constant_integer_exponent_from_1_to_8_is_a_repeated_product) {
    EXPECT_EQ(text_of(power(identity(x), constant(2.0))), "((var_0)*(var_0))");
    EXPECT_EQ(text_of(power(identity(x), constant(3.0))), "((var_0)*(var_0)*(var_0))");
    // A constant parameter counts like a constant functor; in the next case 3 + 5 evaluates to 8,
    // the largest exponent written as a product.
    EXPECT_EQ(text_of(power(identity(x), P::make_from_value(1.0))), "((var_0))");
    EXPECT_EQ(text_of(power(identity(x),
                            ulvane::core::make_plus_parameter(P::make_from_value(3.0), P::make_from_value(5.0)))),
              "((var_0)*(var_0)*(var_0)*(var_0)*(var_0)*(var_0)*(var_0)*(var_0))");
    // A fraction, values outside 1 to 8 and NaN fall back to ulvane_pow.
    for (const double other : {2.5, 0.0, 9.0, -2.0, nan})
        EXPECT_EQ(text_of(power(identity(x), constant(other))), "ulvane_pow(var_0, " + text_of(constant(other)) + ")")
            << other;
    // The exception from evaluating the exponent must stay inside the emitter, which then writes
    // the exponent's own text.
    EXPECT_EQ(text_of(power(identity(x), R(std::make_unique<failing_exponent_h>()))), "ulvane_pow(var_0, e)");
}

// An exponent that can change, from point to point or between launches, is written out however
// it evaluates now.
TEST_F(arithmetic_gpu_test, a_variable_or_free_parameter_exponent_is_written_as_an_expression) {
    // With y at 2 the exponent looks like an integer right now; a product emitted from it would be
    // wrong once y changes.
    y.set_value(2.0);
    EXPECT_EQ(text_of(power(identity(x), identity(y))), "ulvane_pow(var_0, var_1)");
    P p = P::make_from_name("p");
    p.getp()->set_value(3.0, true, false);
    EXPECT_EQ(text_of(power(identity(x), p)), "ulvane_pow(var_0, (float)params[0])");
    EXPECT_EQ(text_of(power(identity(x), of_parameter(p))), "ulvane_pow(var_0, (float)params[0])");
    // An expression of free parameters is one more entry of the parameter array.
    EXPECT_EQ(text_of(power(identity(x), ulvane::core::make_plus_parameter(p, P::make_from_value(-1.0)))),
              "ulvane_pow(var_0, (float)params[1])");
    // p was emitted twice on its own but takes one entry; the sum p + (-1) is the second.
    EXPECT_EQ(context.parameters().size(), 2u);
}

TEST_F(arithmetic_gpu_test, the_base_of_a_repeated_product_is_emitted_once) {
    const B less = node<fn::bool_functor_less_operator_h<B, R, R>>(identity(x), identity(y));
    const R choice = node<fn::conditional_functor_h<R, B, R, R>>(less, identity(x), identity(y));
    // Emitting the conditional puts a temporary into the context's body, so emitting the base once
    // per factor would declare _cond_res_1 as well and repeat the work.
    EXPECT_EQ(text_of(power(choice, constant(2.0))), "((_cond_res_0)*(_cond_res_0))");
    EXPECT_EQ(context.body().find("_cond_res_1"), std::string::npos);
    // rfind with position 0 compares at the start only, so this asks whether the body begins with
    // the declaration.
    EXPECT_EQ(context.body().rfind("        double _cond_res_0;\n", 0), 0u);
}

TEST_F(arithmetic_gpu_test, operators) {
    P width = P::make_from_name("width");
    EXPECT_EQ(text_of(node<fn::divide_functor_h<R, R, P>>(identity(x), width)),
              "(static_cast<double>(var_0)/static_cast<double>((float)params[0]))");
    EXPECT_EQ(text_of(node<fn::unary_minus_functor_h<R, R>>(node<fn::minus_functor_h<R, P, R>>(width, identity(y)))),
              "(-(((float)params[0] - var_1)))");
    EXPECT_EQ(error_of([&] { text_of(node<fn::unary_plus_functor_h<R, R>>(identity(x))); }),
              "GPU JIT: this functor type does not support CUDA codegen yet");
}

TEST_F(arithmetic_gpu_test, complex_nodes_refuse_gpu_text) {
    const C z = complex_pair("z", x, y);
    std::ostringstream out;
    // Called with a stream of its own instead of text_of, so that the last check can show that a
    // refusal writes nothing, not even the left operand.
    EXPECT_EQ(
        error_of([&] { node<fn::power_functor_h<C, C, R>>(z, constant(2.0)).getp()->emit_gpu_code(out, context); }),
        "GPU JIT: complex power node does not support CUDA codegen (the kernel text is real single precision)");
    EXPECT_EQ(error_of([&] { node<fn::plus_functor_h<C, R, C>>(identity(x), z).getp()->emit_gpu_code(out, context); }),
              "GPU JIT: complex plus node does not support CUDA codegen (the kernel text is real single precision)");
    EXPECT_EQ(out.str(), "");
}

TEST(arithmetic_nodes, a_parameter_operand_prints_its_name_and_adds_no_variable) {
    variable_t x("x");
    const P width = P::make_from_name("width");
    const R f = node<fn::divide_functor_h<R, R, P>>(identity(x), width);
    EXPECT_EQ(f.getp()->get_formula(), "(x / width)");
    ASSERT_EQ(f.get_variables().size(), 1u);
    EXPECT_TRUE(f.get_variables()[0].same_as(x));
    EXPECT_TRUE(f.has_parameter(width));
    const P sum = ulvane::core::make_plus_parameter(width, width);
    const R negated = node<fn::unary_minus_functor_h<R, R>>(node<fn::plus_functor_h<R, R, P>>(identity(x), sum));
    // The sum prints as nothing, so the formula closes right after the plus sign and its space.
    EXPECT_EQ(negated.getp()->get_formula(), "(-(x + ))");
}

TEST(arithmetic_nodes, a_clone_shares_cells_and_free_parameters_and_owns_its_operands) {
    variable_t x("x");
    P p = P::make_from_name("p");
    p.getp()->set_value(2.0, true, false);
    const R inner = identity(x);
    const R f = node<fn::multiply_functor_h<R, R, P>>(inner, p);
    const R copy(ulvane::core::deep_copy, f);
    x.set_value(3.0);
    // The copy reads x = 3 from the shared cell and p = 2; once p changes it gives 3 * 5 = 15 with
    // no new copy made.
    EXPECT_EQ(operand_value(copy), 6.0);
    p.getp()->set_value(5.0, true, false);
    EXPECT_EQ(operand_value(copy), 15.0);
    const auto& copied = dynamic_cast<const fn::multiply_functor_h<R, R, P>&>(*copy.getp());
    // The operand functor is a separate object, while the parameter on the next line is the same
    // one.
    EXPECT_NE(copied.operand<0>().get_shared(), inner.get_shared());
    EXPECT_EQ(copied.operand<1>().get_shared(), p.get_shared());
}

}  // namespace
