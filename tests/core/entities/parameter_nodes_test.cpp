/*
 * Builds expression nodes over free parameters and constants, then checks the number each node
 * yields and the formula text it writes. Small helpers wrap a handler in a parameter_t or
 * constraint_t; the tests reach it again through getp() and call get_value() or write_formula().
 * Leaf operands get their text from a writer callback, while the node itself supplies operators,
 * parentheses and function names. Operands are shared with the node, so a test can change a free
 * parameter after building and see the next evaluation follow. Later tests cover domain edges,
 * errors thrown from inside a tree, and how nodes and constants answer calls meant for free
 * parameters.
 */
#include "ulvane/core/entities/parameter_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/entities/test_entities.h"
#include "ulvane/core/entities/constraint_nodes.h"

namespace {

using namespace test_entities;
namespace en = ulvane::core::entities;
using std::numbers::pi;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// 2^-52, the gap between 1.0 and the next double; same_double scales its tolerance from it.
constexpr double eps = std::numeric_limits<double>::epsilon();

// Node is a template template parameter, so a test names a kind without its argument and the
// helper fills in parameter_t. Operands go to the constructor in the order given, which need not
// be the order in the text: the gamma kinds take x and then a, yet print (a, x).
template <template <class> class Node, class... A>
parameter_t node(A... operands) {
    return parameter_t::make_from_handler(std::make_unique<Node<parameter_t>>(std::move(operands)...));
}

// The same wrapping for a comparison of two parameters; the result serves as the first operand of
// conditional().
template <template <class> class Node>
constraint_t constraint(parameter_t left, parameter_t right) {
    return constraint_t::make_from_handler(std::make_unique<Node<constraint_t>>(std::move(left), std::move(right)));
}

// Needs a helper of its own because this handler has two template arguments, the parameter and the
// constraint type, and so does not fit the one-argument Node of node().
parameter_t conditional(constraint_t condition, parameter_t if_true, parameter_t if_false) {
    return parameter_t::make_from_handler(std::make_unique<en::conditional_parameter_h<parameter_t, constraint_t>>(
        std::move(condition), std::move(if_true), std::move(if_false)));
}

// Free parameters print their names; constants their value with 17 significant digits.
void write_name(std::ostream& out, const parameter_t& p) {
    // A free parameter answers true here and a constant false, which is what separates a name from
    // a number in the text.
    if (p.getp()->is_independent()) {
        out << p.getp()->get_name();
        return;
    }
    char text[32];
    // 17 significant digits let a double be read back exactly, while %g drops trailing zeros, so
    // 4.0 comes out as "4". The longest result, with sign, point and a three-digit exponent, has
    // 24 characters and fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "%.17g", p.getp()->get_value());
    out << text;
}

// Keeps the return value of write_formula beside whatever had been written by then, so a test can
// also check the partial text of a formula that stopped early.
struct formula_t {
    bool complete;
    std::string text;
};
formula_t formula(const parameter_t& p, parameter_t::formula_writer_t writer = write_name) {
    std::ostringstream out;
    const bool complete = p.getp()->write_formula(out, std::move(writer));
    return {complete, out.str()};
}

// Two NaNs count as equal, a NaN and a number do not. Otherwise the tolerance is absolute up to
// |b| = 1 and relative above: about 8.9e-16 for b = 0.5, about 9.1e-13 for b = 1024. Infinite
// results are compared with EXPECT_EQ instead, since inf - inf is NaN and would fail the test
// here.
bool same_double(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) <= 4 * eps * std::max(1.0, std::fabs(b));
}

// A free parameter with this value and wide limits.
parameter_t at(const char* name, double value) {
    // The parameter is created at 1.0 and the wanted value written afterwards, so NaN, -0.0 or
    // 1e-16 do not take part in choosing its initial limits.
    auto p = make_parameter(name, 1.0);
    set_raw(p, value);
    return p;
}

TEST(parameter_nodes, every_kind_has_its_value_and_text) {
    // Gives round expected values to the hyperbolic kinds: e^ln2 = 2, so cosh is (2 + 1/2) / 2 =
    // 1.25, sinh is (2 - 1/2) / 2 = 0.75 and tanh is 0.75 / 1.25 = 0.6. The inverse kinds run the
    // same numbers backwards.
    const double ln2 = std::numbers::ln2;
    // The leaves carry fixed names so that the expected text also pins down the order of the
    // operands.
    const auto x = [](double v) { return at("x", v); };
    const auto y = [](double v) { return at("y", v); };
    const auto a = [](double v) { return at("a", v); };
    const struct {
        const char* kind;
        parameter_t node;
        double value;
        const char* text;
    } cases[] = {
        {"abs", node<en::abs_parameter_h>(x(-2.5)), 2.5, "fabs(x)"},
        {"acos", node<en::acos_parameter_h>(x(0.5)), pi / 3, "acos(x)"},
        {"acosh", node<en::acosh_parameter_h>(x(1.25)), ln2, "acosh(x)"},
        {"arg", node<en::arg_parameter_h>(x(-3.0)), pi, "arg(x)"},
        {"asin", node<en::asin_parameter_h>(x(0.5)), pi / 6, "asin(x)"},
        {"asinh", node<en::asinh_parameter_h>(x(0.75)), ln2, "asinh(x)"},
        {"atan", node<en::atan_parameter_h>(x(1.0)), pi / 4, "atan(x)"},
        {"atanh", node<en::atanh_parameter_h>(x(0.6)), ln2, "atanh(x)"},
        {"cos", node<en::cos_parameter_h>(x(pi / 3)), 0.5, "cos(x)"},
        {"cosh", node<en::cosh_parameter_h>(x(ln2)), 1.25, "cosh(x)"},
        // Tabulated: erf(1/2) = 0.520499877813046537682746653892.
        {"erf", node<en::erf_parameter_h>(x(0.5)), 0.520499877813046537682746653892, "erf(x)"},
        {"erfc", node<en::erfc_parameter_h>(x(0.5)), 0.479500122186953462317253346108, "erfc(x)"},
        {"exp", node<en::exp_parameter_h>(x(ln2)), 2.0, "exp(x)"},
        {"imag", node<en::imag_parameter_h>(x(nan)), 0.0, "imag(x)"},
        // J1(2) = 0.576724807756873387202448242269 (tables).
        {"j1_over_x", node<en::j1_over_x_parameter_h>(x(2.0)), 0.576724807756873387202448242269 / 2,
         "(fabs(x)<1e-6?0.5*(1.0-(x)*(x)/8.0):std::cyl_bessel_j(1.0,x)/(x))"},
        {"log", node<en::log_parameter_h>(x(std::numbers::e)), 1.0, "log(x)"},
        {"log10", node<en::log10_parameter_h>(x(1000.0)), 3.0, "log10(x)"},
        {"log2", node<en::log2_parameter_h>(x(0.125)), -3.0, "log2(x)"},
        {"norm", node<en::norm_parameter_h>(x(-3.0)), 9.0, "norm(x)"},
        {"real", node<en::real_parameter_h>(x(2.5)), 2.5, "real(x)"},
        {"sin", node<en::sin_parameter_h>(x(pi / 6)), 0.5, "sin(x)"},
        {"sinc", node<en::sinc_parameter_h>(x(pi / 2)), 2 / pi, "(fabs(x)<=1e-15?1.0:sin(x)/(x))"},
        {"sinh", node<en::sinh_parameter_h>(x(ln2)), 0.75, "sinh(x)"},
        {"sqrt", node<en::sqrt_parameter_h>(x(2.25)), 1.5, "sqrt(x)"},
        {"tan", node<en::tan_parameter_h>(x(pi / 4)), 1.0, "tan(x)"},
        {"tanh", node<en::tanh_parameter_h>(x(ln2)), 0.6, "tanh(x)"},
        {"unary_minus", node<en::unary_minus_parameter_h>(x(2.0)), -2.0, "(-(x))"},
        {"unary_plus", node<en::unary_plus_parameter_h>(x(2.0)), 2.0, "+(x)"},
        {"plus", node<en::plus_parameter_h>(x(1.5), y(2.25)), 3.75, "(x + y)"},
        {"minus", node<en::minus_parameter_h>(x(1.5), y(2.25)), -0.75, "(x - y)"},
        {"multiply", node<en::multiply_parameter_h>(x(1.5), y(2.25)), 3.375, "(x * y)"},
        {"divide", node<en::divide_parameter_h>(x(1.5), y(0.25)), 6.0, "(x / y)"},
        {"power", node<en::power_parameter_h>(x(2.0), y(10.0)), 1024.0, "ulvane_pow(x, y)"},
        {"atan2", node<en::atan2_parameter_h>(y(1.0), x(-1.0)), 3 * pi / 4, "atan2(y, x)"},
        // P(1, x) = 1 - e^-x, Q(1, x) = e^-x, gamma(2, x) = 1 - (1 + x) e^-x, Gamma(2, x) = (1 + x) e^-x.
        {"gamma_p", node<en::gamma_p_parameter_h>(x(2.0), a(1.0)), 1 - std::exp(-2.0), "boost::math::gamma_p(a, x)"},
        {"gamma_q", node<en::gamma_q_parameter_h>(x(2.0), a(1.0)), std::exp(-2.0), "boost::math::gamma_q(a, x)"},
        {"tgamma_lower", node<en::tgamma_lower_parameter_h>(x(1.0), a(2.0)), 1 - 2 / std::numbers::e,
         "boost::math::tgamma_lower(a, x)"},
        {"tgamma_upper", node<en::tgamma_upper_parameter_h>(x(1.0), a(2.0)), 2 / std::numbers::e,
         "boost::math::tgamma(a, x)"},
        // J_1/2(x) = sqrt(2 / (pi x)) sin x.
        {"cyl_bessel_j", node<en::cyl_bessel_j_parameter_h>(x(pi / 2), at("nu", 0.5)), 2 / pi,
         "std::cyl_bessel_j(nu, x)"},
        {"conditional", conditional(constraint<en::bool_less_operator_h>(x(1.0), y(2.0)), a(3.0), at("b", 4.0)), 3.0,
         "((x < y) ? a : b)"},
    };
    // The nodes were built with the table, but their values and texts are computed here; the kind
    // is added to each message because all rows share these lines.
    for (const auto& c : cases) {
        EXPECT_TRUE(same_double(c.node.getp()->get_value(), c.value))
            << c.kind << ": " << c.node.getp()->get_value() << " instead of " << c.value;
        // For a node the raw value and the value agree, as there is no scale of its own between
        // them.
        EXPECT_DOUBLE_EQ(c.node.getp()->get_raw_value(), c.node.getp()->get_value()) << c.kind;
        const auto [complete, text] = formula(c.node);
        EXPECT_TRUE(complete) << c.kind;
        EXPECT_EQ(text, c.text) << c.kind;
    }
}

TEST(parameter_nodes, edges_of_the_elementary_kinds) {
    // 1e-16 lies under the 1e-15 threshold, so the node returns exactly 1 without dividing.
    EXPECT_EQ(node<en::sinc_parameter_h>(at("x", 1e-16)).getp()->get_value(), 1.0);
    // On the threshold both ways agree: the cubic term of the sine, about 1.7e-46, rounds away and
    // the quotient is 1 as well.
    EXPECT_EQ(node<en::sinc_parameter_h>(at("x", 1e-15)).getp()->get_value(), std::sin(1e-15) / 1e-15);
    const double small = 5e-7;
    // Below 1e-6 the node uses the series 0.5 * (1 - x^2 / 8); here x^2 / 8 is about 3.1e-14.
    // Exact equality holds because multiplying by 0.125 or 0.5 only changes the exponent.
    EXPECT_EQ(node<en::j1_over_x_parameter_h>(at("x", small)).getp()->get_value(), (1 - small * small * 0.125) * 0.5);
    // The comparison is strict, so 1e-6 itself already goes through the Bessel function.
    EXPECT_EQ(node<en::j1_over_x_parameter_h>(at("x", 1e-6)).getp()->get_value(), std::cyl_bessel_j(1.0, 1e-6) / 1e-6);
    // The angle follows the sign bit, not a test for x < 0: negative zero gives pi and positive
    // zero gives 0.
    EXPECT_EQ(node<en::arg_parameter_h>(at("x", -0.0)).getp()->get_value(), pi);
    EXPECT_EQ(node<en::arg_parameter_h>(at("x", 0.0)).getp()->get_value(), 0.0);
    // -0.0 == 0.0 is true, so an equality check could not see the sign; signbit can.
    EXPECT_TRUE(std::signbit(node<en::unary_minus_parameter_h>(at("x", 0.0)).getp()->get_value()));
    EXPECT_FALSE(std::signbit(node<en::abs_parameter_h>(at("x", -nan)).getp()->get_value()));
    EXPECT_TRUE(std::isnan(node<en::sqrt_parameter_h>(at("x", -1.0)).getp()->get_value()));
    EXPECT_EQ(node<en::log_parameter_h>(at("x", 0.0)).getp()->get_value(), -HUGE_VAL);
    EXPECT_EQ(make_divide_parameter(at("x", 1.0), at("y", 0.0)).getp()->get_value(), HUGE_VAL);
}

// J1(x)/x is even; J_n(-x) = (-1)^n J_n(x) for integer orders, NaN where the order is fractional.
TEST(parameter_nodes, bessel_kinds_at_negative_arguments) {
    constexpr double j1_of_2 = 0.57672480775687338720;
    // Numerator and denominator both change sign: -0.5767 / -2 = 0.2884, the same as at x = 2.
    EXPECT_NEAR(node<en::j1_over_x_parameter_h>(at("x", -2.0)).getp()->get_value(), j1_of_2 / 2, 1e-15);
    EXPECT_NEAR(node<en::cyl_bessel_j_parameter_h>(at("x", -2.0), at("nu", 1.0)).getp()->get_value(), -j1_of_2, 1e-15);
    EXPECT_TRUE(std::isnan(node<en::cyl_bessel_j_parameter_h>(at("x", -2.0), at("nu", 0.5)).getp()->get_value()));
}

TEST(parameter_nodes, incomplete_gamma_outside_its_domain_is_nan) {
    // Each row breaks one condition of a > 0 and x >= 0. The nodes hand back NaN and throw
    // nothing, unlike the overflow in the next test.
    const struct {
        const char* kind;
        parameter_t node;
    } cases[] = {
        {"gamma_q at a = 0", node<en::gamma_q_parameter_h>(at("x", 1.0), at("a", 0.0))},
        {"gamma_p at x = -1", node<en::gamma_p_parameter_h>(at("x", -1.0), at("a", 1.0))},
        {"tgamma_upper at a = -2", node<en::tgamma_upper_parameter_h>(at("x", 1.0), at("a", -2.0))},
        {"tgamma_lower at a = nan", node<en::tgamma_lower_parameter_h>(at("x", 1.0), at("a", nan))},
    };
    for (const auto& c : cases) EXPECT_TRUE(std::isnan(c.node.getp()->get_value())) << c.kind;
}

// Gamma(200, 1) is about Gamma(200) = 199!, beyond the largest double.
TEST(parameter_nodes, incomplete_gamma_overflow_is_the_math_librarys_error) {
    // 199! is about 3.9e372, while the largest double is about 1.8e308.
    const auto upper = node<en::tgamma_upper_parameter_h>(at("x", 1.0), at("a", 200.0));
    // The failing node sits under a sum, so the test also shows that the exception passes through
    // the parent node unchanged.
    const auto sum = make_plus_parameter(upper, at("y", 1.0));
    try {
        sum.getp()->get_value();
        FAIL() << "no overflow";
    } catch (const std::overflow_error& error) {
        // The library names the function; the wording after it is its own.
        const std::string text = error.what();
        // rfind with start position 0 can match at the beginning only, which makes this a prefix
        // test.
        EXPECT_EQ(text.rfind("Error in function boost::math::tgamma<double>(double, double): ", 0), 0u) << text;
        EXPECT_NE(text.find("overflow"), std::string::npos) << text;
    }
}

TEST(parameter_nodes, the_conditional_evaluates_one_branch) {
    // The other branch would overflow.
    const auto overflow = node<en::tgamma_upper_parameter_h>(at("x", 1.0), at("a", 200.0));
    // x is kept in a variable because the condition shares it: writing 5.0 later turns 1 < 2 into
    // 5 < 2 without rebuilding the node.
    auto x = at("x", 1.0);
    const auto c = conditional(constraint<en::bool_less_operator_h>(x, at("y", 2.0)), at("a", 3.0), overflow);
    // Evaluating both branches before choosing would throw here, since the unused one overflows.
    EXPECT_EQ(c.getp()->get_value(), 3.0);
    set_raw(x, 5.0);
    EXPECT_THROW(c.getp()->get_value(), std::overflow_error);
}

TEST(parameter_nodes, a_condition_without_text_stops_the_conditional_after_its_parenthesis) {
    auto abs_tol = setting_t::make_bound_double("Absolute tolerance", 0.1, 0.0, HUGE_VAL, "", false);
    auto rel_tol = setting_t::make_bound_double("Relative tolerance", 0.0, 0.0, HUGE_VAL, "", false);
    // The values differ by 0.05, within the absolute tolerance of 0.1, so the condition holds and
    // the conditional yields 3.0.
    const auto close = constraint_t::make_from_handler(
        std::make_unique<en::bool_close_to_h<constraint_t>>(at("x", 1.0), at("y", 1.05), abs_tol, rel_tol));
    const auto c = conditional(close, at("a", 3.0), at("b", 4.0));
    EXPECT_EQ(c.getp()->get_value(), 3.0);
    // The conditional writes its parenthesis, then asks the condition for text. When that reports
    // failure it stops and passes the failure on, leaving out the question mark and both branches.
    const auto [complete, text] = formula(c);
    EXPECT_FALSE(complete);
    EXPECT_EQ(text, "(");
}

TEST(parameter_nodes, an_empty_writer_fails_after_the_text_so_far) {
    const auto sum = make_plus_parameter(at("x", 1.0), at("y", 2.0));
    // The stream is held here instead of using formula(), whose local stream would be lost when
    // the exception leaves it.
    std::ostringstream out;
    // A null writer becomes an empty std::function, which throws when called; that happens at the
    // first operand, after the opening parenthesis.
    EXPECT_THROW(sum.getp()->write_formula(out, nullptr), std::bad_function_call);
    EXPECT_EQ(out.str(), "(");
}

TEST(parameter_nodes, a_constant_answers_with_its_value) {
    auto c = parameter_t::make_from_value(0.1);
    auto* h = c.getp();
    // The name shows six decimals, unlike the 17 digits that write_name puts into formulas.
    EXPECT_EQ(h->get_name(), "<constant> 0.100000");
    EXPECT_EQ(parameter_t::make_from_value(2.5).getp()->get_name(), "<constant> 2.500000");
    EXPECT_TRUE(h->is_fixed());
    EXPECT_FALSE(h->is_independent());
    // Both limits equal the value, so the range of a constant is a single point.
    EXPECT_EQ(h->get_min(false), 0.1);
    EXPECT_EQ(h->get_max(true), 0.1);
    EXPECT_EQ(h->get_raw_value(), 0.1);
    EXPECT_FALSE(h->set_value(3.0, false, false));
    EXPECT_FALSE(h->set_limits(0.0, 1.0));
    // This setter returns nothing, so the refusal shows only in the unchanged value read next.
    h->set_raw_value(3.0, false);
    EXPECT_EQ(h->get_value(), 0.1);
    // Asked directly, a constant writes nothing and reports an incomplete formula. As an operand
    // it does appear, as in "(p / 4)" below, because the parent calls the writer for it.
    EXPECT_FALSE(formula(c).complete);
    EXPECT_EQ(formula(c).text, "");
}

TEST(parameter_nodes, a_node_answers_as_no_free_parameter) {
    auto sum = make_plus_parameter(at("x", 1.0), at("y", 2.0));
    auto* h = sum.getp();
    const event_log log(sum);
    // Both limits read 0 although the value is 3: a node has no range, and these numbers say
    // nothing about its value.
    EXPECT_EQ(h->get_min(false), 0.0);
    EXPECT_EQ(h->get_max(false), 0.0);
    EXPECT_FALSE(h->is_fixed());
    EXPECT_FALSE(h->is_independent());
    EXPECT_FALSE(h->set_value(1.0, false, false));
    // The setters run while the table is being filled; the loop afterwards looks at the stored
    // answers.
    const struct {
        const char* name;
        bool answer;
    } setters[] = {{"set_min", h->set_min(0.0)},
                   {"set_max", h->set_max(1.0)},
                   {"set_limits", h->set_limits(0.0, 1.0)},
                   {"set_physical_min", h->set_physical_min(0.0)},
                   {"set_physical_max", h->set_physical_max(1.0)},
                   {"set_physical_limits", h->set_physical_limits(0.0, 1.0)}};
    for (const auto& s : setters) EXPECT_FALSE(s.answer) << s.name;
    // These calls cannot report a refusal, so the getters below check that value, scale, error and
    // name are untouched.
    h->set_raw_value(7.0, false);
    h->set_scale(2.0);
    h->set_error(1.0);
    h->set_name("n");
    EXPECT_EQ(h->get_value(), 3.0);
    EXPECT_EQ(h->get_scale(), 1.0);
    EXPECT_EQ(h->get_factor(), 1.0);
    EXPECT_EQ(h->get_error(), 0.0);
    EXPECT_EQ(h->get_name(), "");
    EXPECT_EQ(h->get_text(), "");
    // The log was attached before the first setter, so none of the ignored calls sent an event
    // either.
    EXPECT_TRUE(log.events.empty());
}

TEST(parameter_nodes, builders_make_their_kinds) {
    auto p = at("p", 3.0);
    // The plain number becomes a constant operand, and the cast below confirms that the result is
    // the ordinary divide kind.
    const auto quotient = make_divide_parameter_by_value(p, 4.0);
    EXPECT_EQ(quotient.getp()->get_value(), 0.75);
    EXPECT_EQ(formula(quotient).text, "(p / 4)");
    EXPECT_NE(dynamic_cast<const en::divide_parameter_h<parameter_t>*>(quotient.getp()), nullptr);
    EXPECT_EQ(formula(make_minus_parameter(p, p)).text, "(p - p)");
    EXPECT_EQ(formula(make_multiply_parameter(p, p)).text, "(p * p)");
    EXPECT_EQ(make_unary_minus_parameter(p).getp()->get_value(), -3.0);
    EXPECT_EQ(make_sqrt_parameter(at("p", 2.25)).getp()->get_value(), 1.5);
    // The first argument is y: atan2(1, 0) is pi / 2, whereas swapped operands would give 0.
    const auto angle = make_atan2_parameter(at("y", 1.0), at("x", 0.0));
    EXPECT_TRUE(same_double(angle.getp()->get_value(), pi / 2));
    EXPECT_EQ(formula(angle).text, "atan2(y, x)");
    // A node evaluates afresh from the current values of its free parameters.
    set_raw(p, 8.0);
    EXPECT_EQ(quotient.getp()->get_value(), 2.0);
}

}  // namespace
