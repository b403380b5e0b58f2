/*
 * Checks the functors at the leaves of an expression (constants, variables, parameters) and the
 * interpolation table functor that sits on an operand. Each kind is built as a handle, evaluated
 * through operand_value, and asked for its formula and GPU text. The variables and parameters are
 * shared cells: a test writes a cell after building the functor and expects the functor, and
 * copies of it, to see the new value. Refusals are checked by their exact message.
 */
#include "ulvane/core/functor/leaf_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/functor/node_test_support.h"
#include "support/error_of.h"
#include "ulvane/core/entities/array_t.h"

namespace {

using namespace node_test_support;
using ulvane::core::array_t;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The context has no variable mapped, so this suits functors whose text needs none.
std::string gpu_text(const R& f) {
    fn::gpu_codegen_context_t context;
    return emitted(f, context);
}

// 17 significant digits are enough to recover a double exactly, which is why 0.1 prints as
// 0.10000000000000001. The GPU text differs from the formula in two cases: a whole number such as
// 3 gains ".0" so that it is not an integer literal, and infinities and NaN become macro names.
TEST(value_functor, a_real_constant_prints_17_digits_and_emits_a_double_literal) {
    struct row {
        double value;
        const char* formula;
        const char* gpu;
    };
    for (const row& r :
         {row{0.1, "0.10000000000000001", "0.10000000000000001"}, row{3.0, "3", "3.0"}, row{2.0, "2", "2.0"},
          row{0.0, "0", "0.0"}, row{-0.0, "-0", "-0.0"}, row{0.5, "0.5", "0.5"}, row{1e20, "1e+20", "1e+20"},
          row{-1.5e-7, "-1.4999999999999999e-07", "-1.4999999999999999e-07"},
          row{1.0 / 3.0, "0.33333333333333331", "0.33333333333333331"}, row{1e-300, "1e-300", "1e-300"},
          row{1e300, "1.0000000000000001e+300", "1.0000000000000001e+300"},
          row{std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324", "4.9406564584124654e-324"},
          row{inf, "inf", "INFINITY"}, row{-inf, "-inf", "-INFINITY"},
          row{std::numeric_limits<double>::quiet_NaN(), "nan", "NAN"}}) {
        const R f = constant(r.value);
        EXPECT_EQ(f.getp()->get_formula(), r.formula) << r.value;
        EXPECT_EQ(gpu_text(f), r.gpu) << r.value;
        fn::gpu_codegen_context_t context;
        EXPECT_EQ(emitted_in_german(f, context), r.gpu) << r.value;
        // Compared as bits, because == would accept 0.0 for -0.0 and would reject NaN against
        // itself.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ulvane::core::operand_value(f)), std::bit_cast<std::uint64_t>(r.value));
    }
}

TEST(value_functor, a_complex_constant_prints_a_placeholder_and_refuses_gpu_text) {
    const C f = constant(complex(1.0, -2.0));
    EXPECT_EQ(f.getp()->get_formula(), "<value>");
    EXPECT_EQ(ulvane::core::operand_value(f), complex(1.0, -2.0));
    fn::gpu_codegen_context_t context;
    std::ostringstream out;
    EXPECT_EQ(error_of([&] { f.getp()->emit_gpu_code(out, context); }), "GPU JIT value functor requires double");
    // The refusal comes before any text is written, so the stream holds no partial expression.
    EXPECT_EQ(out.str(), "");
}

TEST(value_functor, default_instances_hold_zero) {
    EXPECT_EQ(fn::value_functor_h<R>().evaluate(), 0.0);
    EXPECT_EQ(fn::value_functor_h<C>().evaluate(), complex(0.0, 0.0));
}

TEST(identity_functor, is_its_variable) {
    variable_t x("x");
    const R f = identity(x);
    x.set_value(-2.5);
    EXPECT_EQ(ulvane::core::operand_value(f), -2.5);
    EXPECT_EQ(f.getp()->get_formula(), "x");
    ASSERT_EQ(f.get_variables().size(), 1u);
    // same_as asks for the same cell, not just an equal name or value.
    EXPECT_TRUE(f.get_variables()[0].same_as(x));
}

TEST(identity_functor, without_a_variable) {
    fn::identity_functor_h<R> empty;
    EXPECT_EQ(empty.get_formula(), "<no_var>");
    // The inner handler checks the message and rethrows, so that EXPECT_THROW still sees the
    // exception type.
    EXPECT_THROW(
        try { empty.evaluate(); } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Identity functor has no variables");
            throw;
        },
        std::out_of_range);
    fn::gpu_codegen_context_t context;
    std::ostringstream out;
    EXPECT_EQ(error_of([&] { empty.emit_gpu_code(out, context); }), "identity functor has no variable for GPU codegen");
}

TEST(identity_functor, gpu_text_is_the_bound_name_or_the_kernel_argument) {
    variable_t x("x"), y("y");
    fn::gpu_codegen_context_t context;
    context.map_variable(x, 3);
    EXPECT_EQ(emitted(identity(x), context), "var_3");
    // A copy of a variable shares its cell, so it is the same kernel variable.
    const variable_t same = x;
    EXPECT_EQ(emitted(identity(same), context), "var_3");
    // The binding is keyed by the cell's identity and takes precedence over the mapped index while
    // this object lives, here to the end of the test.
    const fn::gpu_codegen_context_t::scoped_binding bound(context, x.identity(), "_tau_0");
    EXPECT_EQ(emitted(identity(x), context), "_tau_0");
    // y is neither mapped nor bound, so there is no name to emit.
    EXPECT_EQ(error_of([&] { emitted(identity(y), context); }), "GPU codegen: variable not in kernel scope");
}

TEST(parameter_functor, reads_names_and_emits_its_parameter) {
    P p = P::make_from_name("width");
    p.getp()->set_value(4.0, true, false);
    const R f = of_parameter(p);
    EXPECT_EQ(ulvane::core::operand_value(f), 4.0);
    EXPECT_EQ(f.getp()->get_formula(), "width");
    // A parameter is listed apart from the variables, so this functor has no variables and one
    // parameter.
    EXPECT_TRUE(f.get_variables().empty());
    EXPECT_EQ(f.get_parameters().size(), 1u);
    // The text depends on the kind of parameter: a named one gives its name, a fixed one its value
    // with six decimals, and a sum of parameters nothing.
    EXPECT_EQ(of_parameter(P::make_from_value(2.5)).getp()->get_formula(), "<constant> 2.500000");
    EXPECT_EQ(of_parameter(ulvane::core::make_plus_parameter(p, p)).getp()->get_formula(), "");
    fn::gpu_codegen_context_t context;
    EXPECT_EQ(emitted(f, context), "(float)params[0]");
    // A clone shares the free parameter.
    const R copy(ulvane::core::deep_copy, f);
    // Written after the copy was made, so a copy with its own value would still give 4.
    p.getp()->set_value(6.0, true, false);
    EXPECT_EQ(ulvane::core::operand_value(copy), 6.0);
}

// Holds one variable and one table for the tests below. Functors built by at_x read the fixture's
// x, so value_at can move an existing functor to another point by writing that cell first and
// evaluating afterwards.
class linterp_functor_test : public ::testing::Test {
protected:
    R at_x(array_t<double> xs, array_t<double> ys) const { return node<fn::linterp_functor_h<R>>(identity(x), xs, ys); }
    double value_at(const R& f, double v) {
        x.set_value(v);
        return ulvane::core::operand_value(f);
    }

    variable_t x{"x"};
    array_t<double> xs = array_t<double>::make_from_vector({1.0, 2.0, 3.0});
    array_t<double> ys = array_t<double>::make_from_vector({10.0, 20.0, 40.0});
};

// Outside [1, 3] the functor returns the nearest end value, even at the infinities, instead of
// raising the range errors. NaN is passed through rather than clamped to an end.
TEST_F(linterp_functor_test, interpolates_inside_and_holds_the_end_values_outside) {
    const R f = at_x(xs, ys);
    struct row {
        double x, expected;
    };
    for (const row& r : {row{-inf, 10.0}, row{0.5, 10.0}, row{1.0, 10.0}, row{1.5, 15.0}, row{2.0, 20.0},
                         row{2.5, 30.0}, row{3.0, 40.0}, row{7.0, 40.0}, row{inf, 40.0}})
        EXPECT_EQ(value_at(f, r.x), r.expected) << "x = " << r.x;
    EXPECT_TRUE(std::isnan(value_at(f, nan)));
    EXPECT_EQ(f.getp()->get_formula(), "linterp(x)");
    ASSERT_EQ(f.get_variables().size(), 1u);
    EXPECT_TRUE(f.get_variables()[0].same_as(x));
}

TEST_F(linterp_functor_test, a_copy_shares_the_tables) {
    const R f = at_x(xs, ys);
    const R copy(ulvane::core::deep_copy, f);
    // Changes the table after both functors exist. The copy then gives 20 + 0.5 * (80 - 20) = 50
    // at 2.5; with a table of its own it would give 30.
    ys[2] = 80.0;
    EXPECT_EQ(value_at(copy, 2.5), 50.0);
}

TEST_F(linterp_functor_test, a_broken_table_is_refused_before_it_is_read) {
    EXPECT_EQ(error_of([&] { value_at(at_x(array_t<double>(), array_t<double>()), 1.0); }),
              "interpolation error: table of 0 arguments and 0 values");
    EXPECT_EQ(error_of([&] { value_at(at_x(xs, array_t<double>::make_from_vector({1.0})), 2.5); }),
              "interpolation error: table of 3 arguments and 1 values");
}

TEST_F(linterp_functor_test, has_no_gpu_text_and_prints_an_empty_operand_as_nothing) {
    fn::gpu_codegen_context_t context;
    // With x mapped, the refusal below can only concern the table functor and not an unknown
    // variable.
    context.map_variable(x, 0);
    EXPECT_EQ(error_of([&] { emitted(at_x(xs, ys), context); }),
              "GPU JIT: this functor type does not support CUDA codegen yet");
    EXPECT_EQ(fn::linterp_functor_h<R>().get_formula(), "linterp()");
}

}  // namespace
