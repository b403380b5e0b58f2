// The special-function nodes: values against closed forms, tabulated values and an incomplete
// gamma function computed here in long double; the domain edges; the formula and GPU texts; an
// archive round trip of every class under its registered name.
#include "ulvane/core/functor/special_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/functor/incomplete_gamma_reference.h"
#include "core/functor/node_test_support.h"

namespace {

using namespace node_test_support;
using incomplete_gamma_reference::incomplete_gamma;
using incomplete_gamma_reference::reference_gamma;
using erf_node = fn::erf_functor_h<R, R>;
using erfc_node = fn::erfc_functor_h<R, R>;
using sinc_node = fn::sinc_functor_h<R, R>;
using j1_over_x_node = fn::j1_over_x_functor_h<R, R>;
using atan2_node = fn::atan2_functor_h<R, R>;
using gamma_p_node = fn::gamma_p_functor_h<R, R>;
using gamma_q_node = fn::gamma_q_functor_h<R, R>;
using tgamma_lower_node = fn::tgamma_lower_functor_h<R, R>;
using tgamma_upper_node = fn::tgamma_upper_functor_h<R, R>;
using cyl_bessel_j_node = fn::cyl_bessel_j_functor_h<R, R>;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = std::numbers::pi;

// The nodes under test are built over the cells of vx and vy. For the gamma kinds and the Bessel
// function the first operand is the argument x and the second is the parameter a or the order, the
// reverse of the usual notation P(a, x) and J_n(x).
class special_nodes_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_node_classes(); }

    R x() const { return identity(vx); }
    R y() const { return identity(vy); }
    // Both cells are set on every call, so nothing is left over from an earlier one. Nodes of one
    // operand ignore y and can leave it at 0. The values stay in the cells afterwards, which the
    // round trip test relies on when it saves.
    double at(const R& f, double x, double y = 0.0) {
        vx.set_value(x);
        vy.set_value(y);
        return ulvane::core::operand_value(f);
    }

    variable_t vx{"x"}, vy{"y"};
};

// Equal to within `relative` of |expected|; NaN matches NaN.
void expect_close(double actual, double expected, double relative, const std::string& where) {
    // The bound shrinks with the expected value: an expected 0, or a tolerance of 0, demands
    // equality. A NaN result for a number fails, because its comparison is false. The expected
    // value must be finite or NaN, as the difference of two infinities is NaN.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << where << ": " << actual;
    else
        EXPECT_LE(std::fabs(actual - expected), relative * std::fabs(expected))
            << where << ": " << actual << " vs " << expected;
}

// The reference is checked first against functions from the standard library, since the node tests
// below are only as good as it is. At x = 1 the two values are exp(-1) = 0.3679 and erfc(1) =
// 0.1573.
TEST(incomplete_gamma_reference, meets_the_closed_forms_of_a_one_and_one_half) {
    for (const double x : {0.1, 1.0, 5.0, 30.0}) {
        expect_close(static_cast<double>(reference_gamma(1.0L, x).q), std::exp(-x), 1e-15, "Q(1, x)");
        expect_close(static_cast<double>(reference_gamma(0.5L, x).q), std::erfc(std::sqrt(x)), 1e-14, "Q(1/2, x)");
    }
}

TEST_F(special_nodes_test, incomplete_gamma_kinds_match_the_long_double_reference) {
    const R p = node<gamma_p_node>(x(), y());
    const R q = node<gamma_q_node>(x(), y());
    const R lower = node<tgamma_lower_node>(x(), y());
    const R upper = node<tgamma_upper_node>(x(), y());
    // The grid puts x on both sides of a, from a = 0.5 with x = 30 to a = 50 with x = 0.1, so both
    // small and dominant tails are met.
    for (const double a : {0.5, 1.0, 2.5, 10.0, 50.0}) {
        for (const double xv : {0.0, 0.1, 1.0, 5.0, 30.0}) {
            const std::string where = "a = " + std::to_string(a) + ", x = " + std::to_string(xv);
            const incomplete_gamma r = reference_gamma(a, xv);
            // The lower and upper kinds are P and Q times the gamma function of a. The product is
            // formed in long double, so its rounding stays far below the tolerance of 1e-12.
            const long double gamma_a = std::tgamma(static_cast<long double>(a));
            // The node's x comes before a here, while the reference takes a first. At x = 0 the
            // expected P is 0, so the bound is 0 too and the node must return exactly 0.
            expect_close(at(p, xv, a), static_cast<double>(r.p), 1e-12, "P, " + where);
            expect_close(at(q, xv, a), static_cast<double>(r.q), 1e-12, "Q, " + where);
            expect_close(at(lower, xv, a), static_cast<double>(r.p * gamma_a), 1e-12, "lower, " + where);
            expect_close(at(upper, xv, a), static_cast<double>(r.q * gamma_a), 1e-12, "upper, " + where);
        }
    }
}

TEST_F(special_nodes_test, incomplete_gamma_kinds_are_nan_outside_their_domain) {
    const std::vector<R> kinds{node<gamma_p_node>(x(), y()), node<gamma_q_node>(x(), y()),
                               node<tgamma_lower_node>(x(), y()), node<tgamma_upper_node>(x(), y())};
    // The last argument is a: the three points are a = 0, a = -1 and a negative x. The nodes
    // answer with NaN and do not throw, unlike the overflow cases below.
    for (const R& f : kinds) {
        EXPECT_TRUE(std::isnan(at(f, 1.0, 0.0))) << f.getp()->get_formula();
        EXPECT_TRUE(std::isnan(at(f, 1.0, -1.0))) << f.getp()->get_formula();
        EXPECT_TRUE(std::isnan(at(f, -1.0, 2.0))) << f.getp()->get_formula();
    }
}

// Beyond the largest double, whether Boost's double functions overflow there themselves or in a
// long double intermediate (a from about 1755 on): the overflow error under the function's name.
TEST_F(special_nodes_test, incomplete_gamma_overflow_raises_the_math_library_error_under_the_functions_name) {
    const R lower = node<tgamma_lower_node>(x(), y());
    const R upper = node<tgamma_upper_node>(x(), y());
    // The two texts differ in the function they name, and the upper kind reports plain tgamma with
    // its namespace. They are compared whole, so any change of wording fails the test.
    const std::string lower_text = "Error in function tgamma_lower<double>(double, double): numeric overflow";
    const std::string upper_text = "Error in function boost::math::tgamma<double>(double, double): numeric overflow";
    // The rows hold pointers to the handles and references to the texts above, which must outlive
    // the loop. At x = 0 the upper kind is the whole gamma function, and at a = 172 that is 171!,
    // about 1.24e309, beyond the largest double of about 1.80e308. The lower kind reaches the
    // whole function at infinite x instead.
    const struct {
        const R* f;
        double x, a;
        const std::string& text;
    } cases[] = {
        {&upper, 1.0, 200.0, upper_text}, {&upper, 0.0, 172.0, upper_text}, {&lower, inf, 200.0, lower_text},
        {&lower, 1e4, 1e4, lower_text},   {&upper, 1e4, 1e4, upper_text},   {&upper, 1.0, 1e10, upper_text},
        {&lower, 2.0, 1e4, lower_text},   {&lower, inf, 1e10, lower_text},
    };
    for (const auto& c : cases) {
        const std::string where =
            c.f->getp()->get_formula() + " at x = " + std::to_string(c.x) + ", a = " + std::to_string(c.a);
        try {
            // Only the throw matters, so the value is dropped. An exception of another type is not
            // caught here and fails the test.
            at(*c.f, c.x, c.a);
            ADD_FAILURE() << where << ": no overflow error";
        } catch (const std::overflow_error& error) {
            EXPECT_EQ(error.what(), c.text) << where;
        }
    }
}

// Gamma(a, inf) = 0 and Q(a, inf) = 0, P(a, inf) = 1 and gamma(a, inf) = Gamma(a), for a beyond
// the point (about 170) where Gamma(a) Q(a, x) is inf times 0 in Boost too; and the regularised
// functions, which lie in [0, 1], at an a whose gamma function is beyond long double.
TEST_F(special_nodes_test, incomplete_gamma_kinds_at_infinite_x_and_the_regularised_ones_at_any_a) {
    const R p = node<gamma_p_node>(x(), y());
    const R q = node<gamma_q_node>(x(), y());
    const R lower = node<tgamma_lower_node>(x(), y());
    const R upper = node<tgamma_upper_node>(x(), y());
    for (const double a : {0.5, 1.0, 168.0, 170.5, 171.5, 200.0, 1e4, 1e10}) {
        const std::string where = "a = " + std::to_string(a);
        EXPECT_EQ(at(upper, inf, a), 0.0) << where;
        // A negative zero compares equal to 0, so the sign needs its own check.
        EXPECT_FALSE(std::signbit(at(upper, inf, a))) << where;
        EXPECT_EQ(at(q, inf, a), 0.0) << where;
        EXPECT_EQ(at(p, inf, a), 1.0) << where;
        // Limited to values of a where std::tgamma is still finite; at a = 200 the lower kind
        // raises the overflow error instead, as the test above expects.
        if (a < 171) expect_close(at(lower, inf, a), std::tgamma(a), 1e-14, "lower at inf, " + where);
    }
    // Infinite x must not bypass the check of a: a negative or NaN parameter still gives NaN.
    EXPECT_TRUE(std::isnan(at(upper, inf, -1.0)));
    EXPECT_TRUE(std::isnan(at(upper, inf, nan)));
    for (const double a : {1e4, 1e10}) {
        const std::string where = "a = " + std::to_string(a);
        // With a this large, P behaves like x to the power a and falls below the smallest double,
        // so it must be exactly 0 and Q exactly 1. The value 5e-324 is the smallest positive
        // double.
        for (const double small : {0.0, 5e-324, 1e-20, 3e-10}) {
            EXPECT_EQ(at(p, small, a), 0.0) << where << ", x = " << small;
            EXPECT_EQ(at(q, small, a), 1.0) << where << ", x = " << small;
        }
    }
}

// One-operand kinds and Bessel functions at a few points: closed forms and tabulated values.
TEST_F(special_nodes_test, one_operand_kinds_and_bessel_functions_at_known_points) {
    const R erf = node<erf_node>(x());
    const R erfc = node<erfc_node>(x());
    const R sinc = node<sinc_node>(x());
    const R j1x = node<j1_over_x_node>(x());
    const R atan2 = node<atan2_node>(x(), y());
    const R bessel = node<cyl_bessel_j_node>(x(), y());
    // J_1(2), used three times below: halved for J_1(x)/x at 2 and at -2, which agree because J_1
    // is odd, and negated for the Bessel function of order 1 at -2.
    constexpr double j1_of_2 = 0.57672480775687338720;
    // In each row x is the first operand and y the second, with 0 for nodes that have only one. A
    // relative tolerance of 0 asks for the exact double. Near zero, J_1(x)/x is 0.5 (1 - x^2/8),
    // and x = 1e-7 gives x^2/8 = 1.25e-15, the figure in the rows for both signs.
    const struct {
        const R* f;
        double x, y, expected, relative;
    } cases[] = {
        {&erf, 0.0, 0, 0.0, 0},
        {&erf, 0.5, 0, 0.52049987781304653768, 4e-16},
        {&erf, -0.5, 0, -0.52049987781304653768, 4e-16},
        {&erfc, 0.0, 0, 1.0, 0},
        {&erfc, -1.0, 0, 1.84270079294971486934, 4e-16},
        {&sinc, 0.0, 0, 1.0, 0},
        {&sinc, 2e-16, 0, 1.0, 0},
        // sin of the double nearest pi is 1.2246467991473532e-16.
        {&sinc, pi, 0, 1.2246467991473532e-16 / pi, 4e-16},
        {&sinc, -2.0, 0, 0.45464871341284084770, 4e-16},
        {&j1x, 0.0, 0, 0.5, 0},
        {&j1x, 1e-7, 0, 0.5 * (1.0 - 1.25e-15), 0},
        {&j1x, -1e-7, 0, 0.5 * (1.0 - 1.25e-15), 0},
        {&j1x, 2.0, 0, j1_of_2 / 2, 1e-15},
        {&j1x, -2.0, 0, j1_of_2 / 2, 1e-15},
        {&atan2, 1.0, -1.0, 0.75 * pi, 4e-16},
        {&bessel, 0.0, 0.0, 1.0, 0},
        {&bessel, 0.0, 1.0, 0.0, 0},
        {&bessel, 1.0, 0.0, 0.76519768655796655145, 1e-15},
        {&bessel, 3.0, 2.0, 0.48609126058589107691, 1e-15},
        {&bessel, pi / 2, 0.5, 2.0 / pi, 1e-15},
        // J_n(-x) = (-1)^n J_n(x).
        {&bessel, -2.0, 1.0, -j1_of_2, 1e-15},
        {&bessel, -3.0, 2.0, 0.48609126058589107691, 1e-15},
        // Outside the domain: a fractional order at negative x, a negative order, a NaN.
        {&bessel, -1.0, 0.5, nan, 0},
        {&bessel, 1.0, -1.0, nan, 0},
        {&j1x, nan, 0, nan, 0},
    };
    for (const auto& c : cases) {
        const std::string where =
            c.f->getp()->get_formula() + " at " + std::to_string(c.x) + ", " + std::to_string(c.y);
        expect_close(at(*c.f, c.x, c.y), c.expected, c.relative, where);
    }
}

TEST_F(special_nodes_test, formulas_print_the_argument_first_but_the_bessel_order_first) {
    EXPECT_EQ(node<erf_node>(x()).getp()->get_formula(), "erf(x)");
    EXPECT_EQ(node<j1_over_x_node>(x()).getp()->get_formula(), "j1_over_x(x)");
    EXPECT_EQ(node<atan2_node>(y(), x()).getp()->get_formula(), "atan2(y, x)");
    EXPECT_EQ(node<gamma_p_node>(x(), y()).getp()->get_formula(), "gamma_p(x, y)");
    EXPECT_EQ(node<tgamma_upper_node>(x(), y()).getp()->get_formula(), "tgamma_upper(x, y)");
    // The order is the second operand but is printed first, and the constant 2.0 appears as 2.
    EXPECT_EQ(node<cyl_bessel_j_node>(x(), constant(2.0)).getp()->get_formula(), "cyl_bessel_j(2, x)");
}

// The registration is inherited and runs again for this suite, so it must tolerate repeated calls
// in one process.
class special_gpu_test : public special_nodes_test {
protected:
    // Each test gets a new context, so its name numbers start at 0. In the texts below var_0 is x
    // and var_1 is y.
    special_gpu_test() {
        context.map_variable(vx, 0);
        context.map_variable(vy, 1);
    }
    fn::gpu_codegen_context_t context;
};

TEST_F(special_gpu_test, expression_kinds_repeat_the_operand_text) {
    EXPECT_EQ(emitted(node<erf_node>(x()), context), "erff(var_0)");
    EXPECT_EQ(emitted(node<erfc_node>(x()), context), "erfcf(var_0)");
    // The operand's text appears three times here and five times in the next kind. The brackets
    // around the divisor keep a compound operand such as a sum together.
    EXPECT_EQ(emitted(node<sinc_node>(x()), context), "(fabsf(var_0) <= 1e-15 ? 1.0 : sinf(var_0) / (var_0))");
    EXPECT_EQ(emitted(node<j1_over_x_node>(x()), context),
              "(fabsf(var_0) < 1e-6 ? 0.5*(1.0-(var_0)*(var_0)/8.0) : j1f(var_0) / (var_0))");
    EXPECT_EQ(emitted(node<atan2_node>(y(), x()), context), "atan2f(var_1, var_0)");
    // These kinds are pure expressions: they must leave no statements in the kernel body.
    EXPECT_EQ(context.body(), "");
}

TEST_F(special_gpu_test, gamma_q_at_counter_five_names_its_selector_series_and_fraction) {
    // Moving the counter on to 5 shows that the names follow it; names with fixed numbers could
    // pass in a new context. The node takes 5 for itself, then 6 and 7 for its two inner results.
    for (int i = 0; i < 5; ++i) context.next_name_number();
    EXPECT_EQ(emitted(node<gamma_q_node>(x(), y()), context), "_gq_5_res");
    const std::string body = context.body();
    // The lines are searched for one by one, so their order is not checked. The last one covers z
    // = 0, where Q is 1.
    for (const char* line :
         {"        float _gq_5_a = (var_1);\n", "        float _gq_5_z = (var_0);\n", "        float _igp_6_res;\n",
          "        float _igq_7_res;\n", "        float _gq_5_res = (_gq_5_z <= 0.0f) ? 1.0f\n"})
        EXPECT_NE(body.find(line), std::string::npos) << line;
}

TEST_F(special_gpu_test, non_regularised_kinds_multiply_by_the_gamma_function_of_a) {
    // The regularised block comes first and uses three numbers, 0 to 2, so the product is number
    // 3. The lower kind goes on in the same context with 4 to 6 and then 7, which leaves 8 for the
    // last node.
    EXPECT_EQ(emitted(node<tgamma_upper_node>(x(), y()), context), "_tgu_3_res");
    EXPECT_NE(context.body().find("        float _tgu_3_res = tgammaf(var_1) * _gq_0_res;\n"), std::string::npos);
    EXPECT_EQ(emitted(node<tgamma_lower_node>(x(), y()), context), "_tgl_7_res");
    EXPECT_NE(context.body().find("        float _tgl_7_res = tgammaf(var_1) * _gp_4_res;\n"), std::string::npos);
    EXPECT_EQ(emitted(node<gamma_p_node>(x(), y()), context), "_gp_8_res");
}

TEST_F(special_gpu_test, the_parameter_of_a_gamma_kind_writes_its_statements_first) {
    const R bessel = node<cyl_bessel_j_node>(x(), y());
    const R inner_gamma = node<gamma_p_node>(x(), y());
    // The parameter, here the second operand, is emitted before the argument: the inner gamma
    // takes 0 to 2, the Bessel node 3 and the outer gamma 4. The outer block reads both results,
    // so their statements must stand before its own.
    EXPECT_EQ(emitted(node<gamma_p_node>(bessel, inner_gamma), context), "_gp_4_res");
    const std::string body = context.body();
    EXPECT_LT(body.find("_gp_0_a"), body.find("_bj_3_n"));
    EXPECT_NE(body.find("        float _gp_4_a = (_gp_0_res);\n        float _gp_4_z = (_bj_3_res);\n"),
              std::string::npos);
}

TEST_F(special_gpu_test, two_bessel_nodes_use_disjoint_names) {
    EXPECT_EQ(emitted(node<cyl_bessel_j_node>(x(), y()), context), "_bj_0_res");
    // The operands are swapped, so the order now comes from var_0 and the argument from var_1; a
    // block that ignored its own operands would repeat the first one's.
    EXPECT_EQ(emitted(node<cyl_bessel_j_node>(y(), x()), context), "_bj_1_res");
    const std::string body = context.body();
    EXPECT_NE(body.find("        int   _bj_0_n = (int)(var_1);\n        float _bj_0_x = fabsf(var_0);\n"),
              std::string::npos);
    EXPECT_NE(body.find("        int   _bj_1_n = (int)(var_0);\n        float _bj_1_x = fabsf(var_1);\n"),
              std::string::npos);
    // From the first name of the second block on, no name of the first may appear, so the blocks
    // neither interleave nor share variables. The checks above have already shown that the second
    // block is there.
    EXPECT_EQ(body.find("_bj_0_", body.find("_bj_1_")), std::string::npos);
}

// Saved and loaded: the same value (the loaded copy's own cells carry the saved values), text and
// registered name.
TEST_F(special_nodes_test, every_class_survives_an_archive_round_trip) {
    // Each point lies inside its function's domain, because a NaN would fail the equality below
    // even after a perfect round trip. For the Bessel row a negative x is allowed since the order,
    // 3, is whole.
    const struct {
        const char* name;
        R f;
        double x, y;
    } rows[] = {
        {"erf_functor_handler", node<erf_node>(x()), 0.3, 0},
        {"erfc_functor_handler", node<erfc_node>(x()), 0.3, 0},
        {"sinc_functor_handler", node<sinc_node>(x()), 1.3, 0},
        {"j1_over_x_functor_handler", node<j1_over_x_node>(x()), -2.1, 0},
        {"atan2_functor_handler", node<atan2_node>(x(), y()), 0.4, -1.5},
        {"gamma_p_functor_handler", node<gamma_p_node>(x(), y()), 1.5, 2.5},
        {"gamma_q_functor_handler", node<gamma_q_node>(x(), y()), 1.5, 2.5},
        {"tgamma_lower_functor_handler", node<tgamma_lower_node>(x(), y()), 1.5, 2.5},
        {"tgamma_upper_functor_handler", node<tgamma_upper_node>(x(), y()), 1.5, 2.5},
        {"cyl_bessel_j_functor_handler", node<cyl_bessel_j_node>(x(), y()), -1.7, 3.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // This has to come before the save: it puts the row's x and y into the cells that the
        // archive then records.
        const double expected = at(row.f, row.x, row.y);
        const std::string bytes = saved(row.f);
        EXPECT_EQ(first_class_name(bytes), row.name);
        const R back = loaded<R>(bytes);
        // Stops here on an empty handle, since the formula check below goes through its node.
        ASSERT_FALSE(back.empty());
        // The original cells are cleared after the load, so a copy that still read them would be
        // evaluated at 0, 0 and not at the saved point.
        vx.set_value(0.0);
        vy.set_value(0.0);
        EXPECT_EQ(ulvane::core::operand_value(back), expected);
        EXPECT_EQ(back.getp()->get_formula(), row.f.getp()->get_formula());
    }
}

}  // namespace
