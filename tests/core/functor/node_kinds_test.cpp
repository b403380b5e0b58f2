// Every registered node kind of the leaf, elementary, arithmetic, boolean and conditional
// families, one row each: its value at a few points against the standard library or a closed
// form, its formula text, its GPU text, and an archive round trip under its registered name.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/functor/node_test_support.h"
#include "support/error_of.h"
#include "ulvane/core/entities/array_t.h"

namespace {

using namespace node_test_support;
using ulvane::core::array_t;

using any_functor = std::variant<B, R, C>;
// Every value as a complex number: a real one (v, +0), a truth value (0 or 1, +0).
using value_t = complex;

// The operand values at one point: the variables x and y, the parameter p, and the complex
// leaves z = (x, y) and w = (y, x).
struct values_t {
    double x, y, p;
    // Swapped parts make z and w differ wherever x and y do, so exchanged operands show in a
    // difference or a quotient.
    complex z, w;
};

// The signs and orderings are mixed on purpose of coverage: x < y holds at the first and third
// points and fails at the second, so both branches of a conditional are taken. The negative x of
// the third point puts log, sqrt and acosh of a real outside their domain, where NaN is the
// expected value.
const std::vector<values_t> points = [] {
    std::vector<values_t> out;
    for (const auto& [x, y, p] :
         std::vector<std::array<double, 3>>{{0.4, 2.5, 1.5}, {1.7, -0.8, -2.25}, {-3.1, 0.6, 3.0}})
        out.push_back({x, y, p, {x, y}, {y, x}});
    return out;
}();

// Texts and value of one kind. The GPU text is emitted with x as var_0 and y as var_1; an
// empty text means the kind refuses emission. The tolerance is relative, in units of epsilon;
// 0 asks for the very value.
struct kind_row {
    // The name under which the class is registered and which its archive record must carry.
    const char* name;
    // Builds the functor on request. The lambda refers to the fixture, so a row must not outlive
    // the test object that made it.
    std::function<any_functor()> make;
    // Works from the plain numbers of the point and not from the cells, so it is independent of
    // the functor under test.
    std::function<value_t(const values_t&)> expected;
    const char* formula;
    const char* gpu;
    // For example, 2 allows an error of 2 * 2.2e-16 times the magnitude of the expected number.
    double tolerance;
};

// Owns the cells that the functors of all rows read. Since the operands below are built on these
// same cells, one call of set_point moves every functor made from them to the new point.
class node_kinds_test : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; the round trips depend on the registered
    // names.
    static void SetUpTestSuite() { register_node_classes(); }

    void set_point(const values_t& v) {
        vx.set_value(v.x);
        vy.set_value(v.y);
        // The parameter is written through its handle, so functors holding p see the new value as
        // well.
        p.getp()->set_value(v.p, true, false);
    }

    // Each call makes a new node, but on the same cell, so operands of different rows stay in
    // step.
    R x() const { return identity(vx); }
    R y() const { return identity(vy); }
    // Real part x and imaginary part y, matching z of values_t; w below takes them the other way
    // round.
    C z() const { return complex_pair("z", vx, vy); }
    C w() const { return complex_pair("w", vy, vx); }
    // True at the first and third points and false at the second; greater_xp is the reverse at
    // these points.
    B less_xy() const { return node<fn::bool_functor_less_operator_h<B, R, R>>(x(), y()); }
    B greater_xp() const { return node<fn::bool_functor_greater_operator_h<B, R, P>>(x(), p); }

    // Const, but the rows it returns keep a reference to this object through their lambdas.
    std::vector<kind_row> rows() const;

    variable_t vx{"x"}, vy{"y"};
    P p = P::make_from_name("p");
    // The arguments are unevenly spaced and the values rise and then fall. Of the points, 0.4 and
    // 1.7 lie in the last interval, and -3.1 lies below the table and takes the end value 3.
    const array_t<double> xs = array_t<double>::make_from_vector({-1.0, 0.0, 2.0});
    const array_t<double> ys = array_t<double>::make_from_vector({3.0, 5.0, 1.0});
};

// Turns the three alternatives into one type so that a single comparison serves them all. A truth
// value becomes 1 or 0 in the real part, and a real number gets a zero imaginary part.
value_t as_value(const any_functor& f) {
    return std::visit([](const auto& h) { return value_t(ulvane::core::operand_value(h)); }, f);
}

std::string formula_of(const any_functor& f) {
    return std::visit([](const auto& h) { return h.getp()->get_formula(); }, f);
}

// Exact, or within the tolerance relative to |expected|; NaN matches NaN.
void expect_value(value_t actual, value_t expected, double tolerance, const std::string& where) {
    // Both parts are measured against the magnitude of the whole number. z * w at the first point
    // is (0, 6.41): with tolerance 2 its real part may be off by about 2.8e-15, whereas a bound
    // relative to that part alone would leave no room at all.
    const double scale = tolerance * std::numeric_limits<double>::epsilon() * std::abs(expected);
    const auto check = [&](double a, double e, const char* part) {
        // NaN must be sorted out first, because it is unequal to itself and would fail both
        // comparisons below. The exact comparison uses ==, so it does not tell 0.0 from -0.0.
        if (std::isnan(e))
            EXPECT_TRUE(std::isnan(a)) << where << " " << part << ": " << a << ", expected NaN";
        else if (tolerance == 0.0)
            EXPECT_EQ(a, e) << where << " " << part;
        else
            EXPECT_LE(std::fabs(a - e), scale) << where << " " << part << ": " << a << ", expected " << e;
    };
    check(actual.real(), expected.real(), "real part");
    check(actual.imag(), expected.imag(), "imaginary part");
}

// One functor is taken through all points without being rebuilt, so this also checks that it reads
// its cells anew at each evaluation. The cells must be set before as_value runs.
void check_values(const kind_row& row, const any_functor& f, const std::function<void(const values_t&)>& set_point) {
    for (const values_t& v : points) {
        set_point(v);
        expect_value(as_value(f), row.expected(v), row.tolerance, "at x = " + std::to_string(v.x));
    }
}

// Done at a single point, as the row has one text; the round trip compares the text again at each
// point.
void check_formula(const kind_row& row, const any_functor& f) { EXPECT_EQ(formula_of(f), row.formula); }

void check_gpu(const kind_row& row, const any_functor& f, const variable_t& vx, const variable_t& vy) {
    // A new context for each row, because the expected texts contain first numbers such as
    // _cond_res_0 and params[0].
    fn::gpu_codegen_context_t context;
    context.map_variable(vx, 0);
    context.map_variable(vy, 1);
    std::string text;
    // The text is assigned inside the guarded call, so a refusal leaves it empty and its message
    // lands in error. Where a text was expected, that message is printed with the mismatch and
    // explains it.
    const std::string error = error_of([&] { std::visit([&](const auto& h) { text = emitted(h, context); }, f); });
    // An empty expected text asks for a refusal that mentions "GPU JIT", without fixing the rest
    // of the message.
    if (*row.gpu == '\0')
        EXPECT_NE(error.find("GPU JIT"), std::string::npos) << error;
    else
        EXPECT_EQ(text, row.gpu) << error;
}

// Saved and loaded at each point (the loaded copy has its own cells, loaded with the point's
// values): the same value and text, under the row's registered name.
void check_round_trip(const kind_row& row, const any_functor& f,
                      const std::function<void(const values_t&)>& set_point) {
    for (const values_t& v : points) {
        // Must come before saving, since the archive takes the values the cells hold at that
        // moment.
        set_point(v);
        std::visit(
            [&](const auto& h) {
                using H = std::decay_t<decltype(h)>;
                const std::string bytes = saved(h);
                // The operands are nodes as well, so it is the first name in the record that has
                // to be the row's own.
                EXPECT_EQ(first_class_name(bytes), row.name);
                const H back = loaded<H>(bytes);
                // Stops before an empty handle is used. ASSERT returns from the lambda alone, so
                // the loop still goes on to the next point.
                ASSERT_FALSE(back.empty());
                // Compared exactly and with f instead of the row's expected value: the row's
                // tolerance covers rounding in the operation, whereas loading has to reproduce the
                // very same result.
                expect_value(value_t(ulvane::core::operand_value(back)), as_value(f), 0.0, "loaded");
                EXPECT_EQ(back.getp()->get_formula(), row.formula);
            },
            f);
    }
}

// The operands' lambda captures by reference, which takes only `this` here (rows() has no locals),
// and only for the rows whose operands are the fixture's members; the value's lambda reads the
// point only for the rows whose value depends on it.
#define STRIP(...) __VA_ARGS__
// The type and the operands come in parentheses because both may contain commas, which would
// otherwise split the macro's arguments. STRIP removes those around the type, while those around
// the operands stay and become the argument list of node<...>. With (fn::identity_functor_h<R>)
// and (vx) the result is node<fn::identity_functor_h<R>>(vx). The value is an expression in v,
// evaluated anew for each point.
#define ROW(name, type, operands, formula, gpu, value, tolerance)                                      \
    kind_row {                                                                                         \
        name, [&] { return any_functor(node<STRIP type> operands); },                                  \
            []([[maybe_unused]] const values_t& v) { return value_t(value); }, formula, gpu, tolerance \
    }

// The four field operations over the eight operand mixes; complex quotients may differ from the
// library's scaled division in the last bits.
#define FIELD_ROWS(kind, op, gpu_l, gpu_r, gpu_end, tolerance)                                                        \
    ROW(#kind "_functor_handler", (fn::kind##_functor_h<R, R, R>), (x(), y()), "(x " #op " y)",                       \
        gpu_l "var_0" gpu_r "var_1" gpu_end, v.x op v.y, 0),                                                          \
        ROW(#kind "_functor_par_handler", (fn::kind##_functor_h<R, R, P>), (x(), p), "(x " #op " p)",                 \
            gpu_l "var_0" gpu_r "(float)params[0]" gpu_end, v.x op v.p, 0),                                           \
        ROW(#kind "_functor_par2_handler", (fn::kind##_functor_h<R, P, R>), (p, x()), "(p " #op " x)",                \
            gpu_l "(float)params[0]" gpu_r "var_0" gpu_end, v.p op v.x, 0),                                           \
        ROW(#kind "_cplx_functor_handler", (fn::kind##_functor_h<C, C, C>), (z(), w()), "(z " #op " w)", "",          \
            v.z op v.w, tolerance),                                                                                   \
        ROW(#kind "_cplx_func_handler", (fn::kind##_functor_h<C, C, R>), (z(), x()), "(z " #op " x)", "", v.z op v.x, \
            tolerance),                                                                                               \
        ROW(#kind "_cplx_par_handler", (fn::kind##_functor_h<C, C, P>), (z(), p), "(z " #op " p)", "", v.z op v.p,    \
            tolerance),                                                                                               \
        ROW(#kind "_func_cplx_handler", (fn::kind##_functor_h<C, R, C>), (x(), w()), "(x " #op " w)", "", v.x op v.w, \
            tolerance),                                                                                               \
        ROW(#kind "_par_cplx_handler", (fn::kind##_functor_h<C, P, C>), (p, w()), "(p " #op " w)", "", v.p op v.w,    \
            tolerance)

// Three rows per comparison: two functors, functor with parameter, and parameter with functor. The
// operator serves twice, as code for the expected value and as text for the formula and the GPU
// expression. With less and < the first row is bool_functor_less_handler, "(x < y)". Only real
// operands appear, since complex numbers have no order.
#define ORDERING_ROWS(kind, op)                                                                               \
    ROW("bool_functor_" #kind "_handler", (fn::bool_functor_##kind##_operator_h<B, R, R>), (x(), y()),        \
        "(x " #op " y)", "(var_0 " #op " var_1)", v.x op v.y, 0),                                             \
        ROW("bool_functor_" #kind "_par_handler", (fn::bool_functor_##kind##_operator_h<B, R, P>), (x(), p),  \
            "(x " #op " p)", "(var_0 " #op " (float)params[0])", v.x op v.p, 0),                              \
        ROW("bool_functor_" #kind "_par2_handler", (fn::bool_functor_##kind##_operator_h<B, P, R>), (p, x()), \
            "(p " #op " x)", "((float)params[0] " #op " var_0)", v.p op v.x, 0)
// Six rows: the three real mixes and three with a complex left operand, which have a formula but
// refuse GPU text. A real right operand is compared as (x, +0), as the standard library does.
#define EQUALITY_ROWS(kind, op)                                                                                      \
    ORDERING_ROWS(kind, op),                                                                                         \
        ROW("bool_functor_" #kind "_cplx_handler", (fn::bool_functor_##kind##_operator_h<B, C, C>), (z(), w()),      \
            "(z " #op " w)", "", v.z op v.w, 0),                                                                     \
        ROW("bool_functor_" #kind "_cplx_par_handler", (fn::bool_functor_##kind##_operator_h<B, C, P>), (z(), p),    \
            "(z " #op " p)", "", v.z op v.p, 0),                                                                     \
        ROW("bool_functor_" #kind "_cplx_func_handler", (fn::bool_functor_##kind##_operator_h<B, C, R>), (z(), x()), \
            "(z " #op " x)", "", v.z op v.x, 0)

// The real functions, whose standard functions share their names (std::arg, std::imag,
// std::real and std::norm of a real x treat it as (x, +0)).
#define REAL_FUNCTION_ROW(kind, gpu) \
    ROW(#kind "_functor_handler", (fn::kind##_functor_h<R, R>), (x()), #kind "(x)", gpu, std::kind(v.x), 0)
// F is the result type, since some functions of a complex number are real: abs with R gives
// fn::abs_functor_h<R, C>, and sin with C gives fn::sin_functor_h<C, C>. These rows expect no GPU
// text.
#define COMPLEX_FUNCTION_ROW(kind, F, tolerance) \
    ROW(#kind "_cplx_functor_handler", (fn::kind##_functor_h<F, C>), (z()), #kind "(z)", "", std::kind(v.z), tolerance)

// The table behind the test, grouped by family: leaves, conditionals, arithmetic, comparisons and
// logic, then the functions. A row gives the exact class, so each operand mix that is registered
// under its own name needs its own row. Tolerances above 0 appear just for complex products,
// quotients, powers and the common logarithm. A real conditional's GPU text is the name of a
// result variable, not the branches. For close_to at the first point, |0.4 - 1.5| = 1.1 is within
// 0.5 * 0.4 + 1 = 1.2, so it holds; at the other two it fails.
std::vector<kind_row> node_kinds_test::rows() const {
    return {
        ROW("identity_functor_handler", (fn::identity_functor_h<R>), (vx), "x", "var_0", v.x, 0),
        ROW("parameter_functor_handler", (fn::parameter_functor_h<R>), (p), "p", "(float)params[0]", v.p, 0),
        ROW("value_functor_handler", (fn::value_functor_h<R>), (0.1), "0.10000000000000001", "0.10000000000000001", 0.1,
            0),
        ROW("value_cplx_functor_handler", (fn::value_functor_h<C>), (complex(1.5, -2.0)), "<value>", "",
            complex(1.5, -2.0), 0),
        // The table's polygon, and its end values outside it.
        ROW("linterp_functor_handler", (fn::linterp_functor_h<R>), (x(), xs, ys), "linterp(x)", "",
            v.x <= -1.0  ? 3.0
            : v.x <= 0.0 ? 3.0 + 2.0 * (v.x + 1.0)
            : v.x <= 2.0 ? 5.0 - 2.0 * v.x
                         : 1.0,
            0),

        ROW("conditional_functor_handler", (fn::conditional_functor_h<R, B, R, R>), (less_xy(), x(), y()),
            "cond((x < y), x, y)", "_cond_res_0", v.x < v.y ? v.x : v.y, 0),
        ROW("conditional_functor_par_handler", (fn::conditional_functor_h<R, B, R, P>), (less_xy(), x(), p),
            "cond((x < y), x, p)", "_cond_res_0", v.x < v.y ? v.x : v.p, 0),
        ROW("conditional_functor_par2_handler", (fn::conditional_functor_h<R, B, P, R>), (less_xy(), p, y()),
            "cond((x < y), p, y)", "_cond_res_0", v.x < v.y ? v.p : v.y, 0),
        ROW("conditional_cplx_functor_handler", (fn::conditional_functor_h<C, B, C, C>), (less_xy(), z(), w()),
            "cond((x < y), z, w)", "", v.x < v.y ? v.z : v.w, 0),
        ROW("conditional_cplx_functor_par_handler", (fn::conditional_functor_h<C, B, C, P>), (less_xy(), z(), p),
            "cond((x < y), z, p)", "", v.x < v.y ? v.z : complex(v.p), 0),
        ROW("conditional_cplx_functor_par2_handler", (fn::conditional_functor_h<C, B, P, C>), (less_xy(), p, w()),
            "cond((x < y), p, w)", "", v.x < v.y ? complex(v.p) : v.w, 0),
        ROW("conditional_cplx_functor_func_handler", (fn::conditional_functor_h<C, B, C, R>), (less_xy(), z(), y()),
            "cond((x < y), z, y)", "", v.x < v.y ? v.z : complex(v.y), 0),
        ROW("conditional_cplx_functor_func2_handler", (fn::conditional_functor_h<C, B, R, C>), (less_xy(), x(), w()),
            "cond((x < y), x, w)", "", v.x < v.y ? complex(v.x) : v.w, 0),

        FIELD_ROWS(plus, +, "(", " + ", ")", 0),
        FIELD_ROWS(minus, -, "(", " - ", ")", 0),
        FIELD_ROWS(multiply, *, "(", " * ", ")", 2),
        FIELD_ROWS(divide, /, "(static_cast<double>(", ")/static_cast<double>(", "))", 4),
        ROW("power_functor_handler", (fn::power_functor_h<R, R, R>), (x(), y()), "(x ^ y)", "ulvane_pow(var_0, var_1)",
            std::pow(v.x, v.y), 0),
        ROW("power_functor_par_handler", (fn::power_functor_h<R, R, P>), (x(), p), "(x ^ p)",
            "ulvane_pow(var_0, (float)params[0])", std::pow(v.x, v.p), 0),
        ROW("power_cplx_func_handler", (fn::power_functor_h<C, C, R>), (z(), x()), "(z ^ x)", "", std::pow(v.z, v.x),
            16),
        ROW("power_cplx_cplx_handler", (fn::power_functor_h<C, C, C>), (z(), w()), "(z ^ w)", "", std::pow(v.z, v.w),
            16),
        ROW("power_func_cplx_handler", (fn::power_functor_h<C, R, C>), (x(), w()), "(x ^ w)", "", std::pow(v.x, v.w),
            16),
        ROW("unary_minus_functor_handler", (fn::unary_minus_functor_h<R, R>), (x()), "(-x)", "(-(var_0))", -v.x, 0),
        ROW("unary_plus_functor_handler", (fn::unary_plus_functor_h<R, R>), (x()), "x", "", v.x, 0),
        ROW("unary_minus_cplx_functor_handler", (fn::unary_minus_functor_h<C, C>), (z()), "(-z)", "", -v.z, 0),
        ROW("unary_plus_cplx_functor_handler", (fn::unary_plus_functor_h<C, C>), (z()), "z", "", v.z, 0),

        EQUALITY_ROWS(equal_to, ==),
        EQUALITY_ROWS(not_equal_to, !=),
        ORDERING_ROWS(less, <),
        ORDERING_ROWS(less_equal, <=),
        ORDERING_ROWS(greater, >),
        ORDERING_ROWS(greater_equal, >=),
        ROW("bool_functor_logical_and_handler", (fn::bool_functor_logical_and_operator_h<B, B, B>),
            (less_xy(), greater_xp()), "((x < y) && (x > p))", "((var_0 < var_1) && (var_0 > (float)params[0]))",
            v.x < v.y && v.x > v.p, 0),
        ROW("bool_functor_logical_or_handler", (fn::bool_functor_logical_or_operator_h<B, B, B>),
            (less_xy(), greater_xp()), "((x < y) || (x > p))", "((var_0 < var_1) || (var_0 > (float)params[0]))",
            v.x < v.y || v.x > v.p, 0),
        ROW("bool_functor_logical_not_handler", (fn::bool_functor_logical_not_operator_h<B, B>), (less_xy()),
            "!(x < y)", "(!((var_0 < var_1)))", !(v.x < v.y), 0),
        // Absolute tolerance 1, relative 0.5 (of |x|).
        ROW("bool_functor_close_to_handler", (fn::bool_functor_close_to_h<B, R, R>),
            (x(), of_parameter(p), tolerance("abs", 1.0), tolerance("rel", 0.5)), "close_to(x, p)",
            "[&]() -> bool { double _l=var_0; double _r=(float)params[0]; return fabsf(_l-_r)<=1+0.5*fabsf(_l); }()",
            std::fabs(v.x - v.p) <= 0.5 * std::fabs(v.x) + 1.0, 0),

        REAL_FUNCTION_ROW(abs, "fabsf(var_0)"),
        REAL_FUNCTION_ROW(sin, "sinf(var_0)"),
        REAL_FUNCTION_ROW(cos, "cosf(var_0)"),
        REAL_FUNCTION_ROW(tan, "tanf(var_0)"),
        REAL_FUNCTION_ROW(sinh, "sinhf(var_0)"),
        REAL_FUNCTION_ROW(cosh, "coshf(var_0)"),
        REAL_FUNCTION_ROW(tanh, "tanhf(var_0)"),
        REAL_FUNCTION_ROW(exp, "expf(var_0)"),
        REAL_FUNCTION_ROW(log, "logf(var_0)"),
        REAL_FUNCTION_ROW(log10, "log10f(var_0)"),
        REAL_FUNCTION_ROW(sqrt, "sqrtf(var_0)"),
        REAL_FUNCTION_ROW(acos, "acosf(var_0)"),
        REAL_FUNCTION_ROW(acosh, "acoshf(var_0)"),
        REAL_FUNCTION_ROW(asin, "asinf(var_0)"),
        REAL_FUNCTION_ROW(asinh, "asinhf(var_0)"),
        REAL_FUNCTION_ROW(atan, "atanf(var_0)"),
        REAL_FUNCTION_ROW(atanh, "atanhf(var_0)"),
        REAL_FUNCTION_ROW(log2, "log2f(var_0)"),
        REAL_FUNCTION_ROW(arg, ""),
        REAL_FUNCTION_ROW(imag, ""),
        REAL_FUNCTION_ROW(real, ""),
        REAL_FUNCTION_ROW(norm, ""),
        COMPLEX_FUNCTION_ROW(abs, R, 0),
        COMPLEX_FUNCTION_ROW(arg, R, 0),
        COMPLEX_FUNCTION_ROW(imag, R, 0),
        COMPLEX_FUNCTION_ROW(real, R, 0),
        COMPLEX_FUNCTION_ROW(norm, R, 0),
        COMPLEX_FUNCTION_ROW(sin, C, 0),
        COMPLEX_FUNCTION_ROW(cos, C, 0),
        COMPLEX_FUNCTION_ROW(tan, C, 0),
        COMPLEX_FUNCTION_ROW(sinh, C, 0),
        COMPLEX_FUNCTION_ROW(cosh, C, 0),
        COMPLEX_FUNCTION_ROW(tanh, C, 0),
        COMPLEX_FUNCTION_ROW(exp, C, 0),
        COMPLEX_FUNCTION_ROW(sqrt, C, 0),
        COMPLEX_FUNCTION_ROW(log, C, 0),
        // The conjugate and the common logarithm, log z times 1 / ln 10.
        COMPLEX_FUNCTION_ROW(log10, C, 4),
        COMPLEX_FUNCTION_ROW(conj, C, 0),
        ROW("conj_func_cplx_functor_handler", (fn::conj_functor_h<C, R>), (x()), "conj(x)", "", std::conj(v.x), 0),
    };
}

TEST_F(node_kinds_test, every_kind_by_its_value_texts_and_archive_record) {
    const std::vector<kind_row> table = rows();
    std::set<std::string> names;
    // Hands the protected set_point to the free check functions, which move the fixture's cells
    // through it.
    const auto at = [this](const values_t& v) { set_point(v); };
    for (const kind_row& row : table) {
        // Adds the row's name to each failure message inside the loop; the checks themselves do
        // not print it.
        SCOPED_TRACE(row.name);
        names.insert(row.name);
        // Made once and used by all four checks, so they look at the same functor and not at equal
        // copies.
        const any_functor f = row.make();
        check_values(row, f, at);
        check_formula(row, f);
        // Gets the very variables the operands were built on, because the context finds a variable
        // by its cell.
        check_gpu(row, f, vx, vy);
        check_round_trip(row, f, at);
    }
    // The 121 classes of these families, each once.
    EXPECT_EQ(table.size(), 121u);
    // Names are collected in a set, so a repeated row makes it smaller than the table. Without
    // this, a duplicate could stand in for a kind that was left out while the total still came to
    // 121. A row added to the table needs the number above raised with it.
    EXPECT_EQ(names.size(), table.size());
}

}  // namespace
