// Every node kind that writes GPU text, each in a kernel of its own, compiled as CUDA device code
// (to PTX) by clang under a prelude that declares only what CUDA's headers declare for the names
// the kernels use; and the parameter formulas CUDA has no text for, refused with the functor
// base's error before any of their text is written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/functor/gpu_rule_tables.h"
#include "core/functor/host_program.h"
#include "core/integration/convol_fixture.h"
#include "core/integration/filon_fixture.h"
#include "core/integration/wint_fixture.h"
#include "support/error_of.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/distribution_nodes.h"
#include "ulvane/core/entities/reduction_parameter_h.h"
#include "ulvane/core/functor/distribution_nodes.h"
#include "ulvane/core/functor/reduction_nodes.h"
#include "ulvane/core/functor/special_nodes.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace integral_fixture;
using convol_fixture::convolution;
using filon_fixture::filon;
using filon_fixture::filon_settings;
using ulvane::core::constraint_t;
using wint_fixture::weighted;

#ifdef ULVANE_CUDA_CLANG
// The build passes the path of clang in this macro, which must expand to a string literal to
// initialise the constant.
const std::string cuda_clang = ULVANE_CUDA_CLANG;
#else
// Without the macro the path is default-constructed and empty, which missing_cuda_clang turns into
// a skip, so the file still builds and its text-only tests still run.
const std::string cuda_clang;
#endif

// What CUDA's headers declare for the names the kernel texts use: the execution spaces (clang's
// own attributes), INFINITY and NAN, and the device math functions by their documented
// signatures.
std::string cuda_prelude() {
    // The execution spaces map straight to clang's attributes and the two constants to builtins,
    // so no CUDA header is read. The brace opened after extern "C" stays open through the loops
    // below and is closed by the return.
    std::string text =
        "#define __device__ __attribute__((device))\n"
        "#define __global__ __attribute__((global))\n"
        "#define INFINITY __builtin_inff()\n"
        "#define NAN __builtin_nanf(\"\")\n"
        "extern \"C\" {\n";
    // These lists also act as an allowlist: a kernel text that calls a function not declared here
    // fails to compile as an undeclared name. Add a name only with the signature that CUDA itself
    // gives it, or the test would accept text that real CUDA refuses.
    for (const char* f : {"fabsf",  "sinf",   "cosf",  "tanf",  "sinhf",  "coshf", "tanhf",   "expf",
                          "logf",   "log10f", "sqrtf", "acosf", "acoshf", "asinf", "asinhf",  "atanf",
                          "atanhf", "log2f",  "erff",  "erfcf", "j0f",    "j1f",   "lgammaf", "tgammaf"})
        text += "__device__ float " + std::string(f) + "(float);\n";
    for (const char* f : {"fmaxf", "fminf", "atan2f", "powf"})
        text += "__device__ float " + std::string(f) + "(float, float);\n";
    // The double versions serve parameter formulas, which are written in double names such as fabs
    // and j1; the expected text in j1_over_x_writes_cudas_j1 uses both.
    for (const char* f : {"fabs", "sin",   "cos",  "tan",   "sinh", "cosh",  "tanh", "exp", "log",  "log10", "sqrt",
                          "acos", "acosh", "asin", "asinh", "atan", "atanh", "log2", "erf", "erfc", "j1"})
        text += "__device__ double " + std::string(f) + "(double);\n";
    for (const char* f : {"atan2", "fmax", "fmin"})
        text += "__device__ double " + std::string(f) + "(double, double);\n";
    return text + "}\n";
}

// What a kernel assembler defines for the texts: the power function and the rule tables.
std::string assembler_definitions() {
    // These definitions have to follow the prelude, because ulvane_pow calls powf, which is
    // declared there. The string passed to all_tables is the qualifier and type put before the
    // tables, so that they live in device memory.
    return "__device__ inline float ulvane_pow(float base, float exponent) { return powf(base, exponent); }\n" +
           gpu_rule_tables::all_tables("__device__ const float");
}

// clang, where it can write PTX: an empty text says why not.
std::string missing_cuda_clang() {
    if (cuda_clang.empty()) return "no clang found";
    // Finding clang is not enough, since it can be built without the NVPTX backend. The list of
    // targets it prints is searched for nvptx64, and no match means no PTX can be written.
    if (host_program::output_of(host_program::quoted(cuda_clang) + " -print-targets").find("nvptx64") ==
        std::string::npos)
        return cuda_clang + " lacks the NVPTX target";
    // The empty string is the good answer here: the caller skips on any non-empty text and prints
    // it as the reason.
    return {};
}

// Compiles the kernels as CUDA device code for sm_60, to PTX.
host_program::result_t compile_as_cuda(const std::string& kernels) {
    // The three parts are joined in order of use: declarations, then the helpers built on them,
    // then the kernels. The -nocudainc and -nocudalib flags let this work without a CUDA
    // installation, and -S stops at PTX text, so no GPU and no assembler for it are needed.
    return host_program::compile_only(
        cuda_clang, {{"kernels.cu", cuda_prelude() + assembler_definitions() + kernels}}, "kernels.cu",
        "-x cuda --cuda-device-only -nocudainc -nocudalib --cuda-gpu-arch=sm_60 -S", "kernels.ptx");
}

// One kernel: a functor of x (var_0) and y (var_1) emitted into a context of its own.
struct kernel_case {
    std::string name;
    // The type erasure lets functors of different result types, real ones and conditions alike,
    // sit in one vector of cases.
    std::function<std::string(fn::gpu_codegen_context_t&)> emit;  // writes the body, returns the result
};

template <class F>
kernel_case kernel_of(std::string name, F f) {
    // Nothing is emitted here. The lambda keeps its own f, so the case outlives the locals of the
    // method that built it, and the text is written when kernel_source calls it with a context.
    return {std::move(name), [f](fn::gpu_codegen_context_t& context) { return emitted(f, context); }};
}

// The kernel's source: its statements, then its value into out[0].
std::string kernel_source(const kernel_case& c, int index, const variable_t& vx, const variable_t& vy) {
    // A new context for each kernel keeps statements and names of one case out of the next, which
    // is what lets a kernel also be compiled alone.
    fn::gpu_codegen_context_t context;
    // The numbers 0 and 1 must agree with the names var_0 and var_1 that the source text below
    // declares from vars.
    context.map_variable(vx, 0);
    context.map_variable(vy, 1);
    // This has to run before context.body() is read: emitting writes the statements into the
    // context and returns just the final expression, which goes into out[0].
    const std::string result = c.emit(context);
    // The index makes the function name unique. With extern "C" linkage there is no overloading,
    // so two kernels of the same name would clash once the sources are joined. The cast to double
    // also takes the result of a condition.
    return "// " + c.name + "\nextern \"C\" __global__ void kernel_" + std::to_string(index) +
           "(const float* vars, const double* params, double* out) {\n"
           "    const float var_0 = vars[0], var_1 = vars[1];\n" +
           context.body() + "        out[0] = static_cast<double>(" + result + ");\n}\n";
}

// A node of one real operand.
template <template <class, class> class K>
R unary(R a) {
    return node<K<R, R>>(std::move(a));
}

// The cases are built from the fixture's own variables and parameters. This matters because
// kernel_source maps these same vx and vy, and over_t integrates over this same t; an expression
// built on another variable of equal name would not be tied to them.
class cuda_kernel_text_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }

    R x() const { return identity(vx); }
    R y() const { return identity(vy); }
    // K takes the result type first and then the operand types. A case with a parameter operand
    // spells the types out, as in two<fn::minus_functor_h, R, P>(x(), p), to select the node that
    // holds the parameter itself rather than a functor of it.
    template <template <class, class, class> class K, class L = R, class Rt = R>
    R two(L a, Rt b) const {
        return node<K<R, L, Rt>>(std::move(a), std::move(b));
    }
    // The result type is fixed to B while the operand types stay free, so the same helper builds
    // comparisons of reals and the logical operators, whose operands are B too.
    template <template <class, class, class> class K, class L = R, class Rt = R>
    B compare(L a, Rt b) const {
        return node<K<B, L, Rt>>(std::move(a), std::move(b));
    }
    B close(double abs_tol, double rel_tol) const {
        return node<fn::bool_functor_close_to_h<B, R, R>>(x(), y(), tolerance("abs", abs_tol),
                                                          tolerance("rel", rel_tol));
    }
    // p under the binding of an integral over it: the fixed form (maxiter 0) of the 15-point rule.
    R over_t(const P& integrand) const {
        // Binding t is what brings the formula out. Away from a binding a whole parameter
        // expression is read as one entry of params, so its text would never be compiled; under
        // the integral t changes from node to node and the expression has to be written in the
        // kernel.
        return integral<in::agk_f_p_limp_h<15>>(of_parameter(integrand), t, P::make_from_value(0.0), a,
                                                tolerances(1e-6, 1e-6, 0));
    }

    std::vector<kernel_case> leaves_and_functions() const;
    std::vector<kernel_case> operators_and_conditions() const;
    std::vector<kernel_case> integrals() const;
    std::vector<kernel_case> parameter_formulas() const;

    variable_t vx{"x"}, vy{"y"};
    // The free parameter t doubles as the integration variable in over_t, while a is both the
    // upper limit there and the operand that stays free. A formula in t and a therefore mixes a
    // bound name with a params entry.
    P p = free_parameter("p", 0.5), a = free_parameter("a", 1.5), t = free_parameter("t", 0.25);
};

std::vector<kernel_case> cuda_kernel_text_test::leaves_and_functions() const {
    const double inf = std::numeric_limits<double>::infinity();
    // Infinite and NaN constants have no plain numeric literal in C++, so they need the names
    // defined in the prelude. Subtracting the negative infinity also puts two minus signs next to
    // each other, which would read as a decrement if nothing separated them.
    std::vector<kernel_case> cases{
        kernel_of("constant", two<fn::plus_functor_h>(x(), constant(2.5))),
        kernel_of("infinite constant", two<fn::plus_functor_h>(x(), constant(inf))),
        kernel_of("negative infinite constant", two<fn::minus_functor_h>(x(), constant(-inf))),
        kernel_of("NaN constant", two<fn::plus_functor_h>(x(), constant(std::nan("")))),
        kernel_of("parameter", of_parameter(p)),
        kernel_of("variable", y()),
        kernel_of("atan2", node<fn::atan2_functor_h<R, R>>(x(), y())),
        kernel_of("gamma_p", node<fn::gamma_p_functor_h<R, R>>(x(), y())),
        kernel_of("gamma_q", node<fn::gamma_q_functor_h<R, R>>(x(), y())),
        kernel_of("tgamma_lower", node<fn::tgamma_lower_functor_h<R, R>>(x(), y())),
        kernel_of("tgamma_upper", node<fn::tgamma_upper_functor_h<R, R>>(x(), y())),
        kernel_of("cyl_bessel_j", node<fn::cyl_bessel_j_functor_h<R, R>>(x(), y())),
        kernel_of("max", node<fn::max_functor_h<R, R>>(std::vector<R>{x(), y(), constant(1.0)})),
        kernel_of("min", node<fn::min_functor_h<R, R>>(std::vector<R>{x(), y()})),
    };
    // Each instance of unary has the plain type R (*)(R), which is what allows one table and one
    // loop for all these classes.
    const std::vector<std::pair<const char*, R (*)(R)>> functions{
        {"abs", unary<fn::abs_functor_h>},     {"sin", unary<fn::sin_functor_h>},
        {"cos", unary<fn::cos_functor_h>},     {"tan", unary<fn::tan_functor_h>},
        {"sinh", unary<fn::sinh_functor_h>},   {"cosh", unary<fn::cosh_functor_h>},
        {"tanh", unary<fn::tanh_functor_h>},   {"exp", unary<fn::exp_functor_h>},
        {"log", unary<fn::log_functor_h>},     {"log10", unary<fn::log10_functor_h>},
        {"sqrt", unary<fn::sqrt_functor_h>},   {"acos", unary<fn::acos_functor_h>},
        {"acosh", unary<fn::acosh_functor_h>}, {"asin", unary<fn::asin_functor_h>},
        {"asinh", unary<fn::asinh_functor_h>}, {"atan", unary<fn::atan_functor_h>},
        {"atanh", unary<fn::atanh_functor_h>}, {"log2", unary<fn::log2_functor_h>},
        {"erf", unary<fn::erf_functor_h>},     {"erfc", unary<fn::erfc_functor_h>},
        {"sinc", unary<fn::sinc_functor_h>},   {"j1_over_x", unary<fn::j1_over_x_functor_h>}};
    for (const auto& [kind, make] : functions) cases.push_back(kernel_of(kind, make(x())));
// The argument is used twice: gamma gives the case name "gamma distribution" and, by pasting, the
// class gamma_distribution_functor_h.
#define ULVANE_DISTRIBUTION_CASE(kind) \
    cases.push_back(                   \
        kernel_of(#kind " distribution", node<fn::kind##_distribution_functor_h<R, R, R>>(x(), y(), constant(0.5))));
    ULVANE_DISTRIBUTION_CASE(gamma)
    ULVANE_DISTRIBUTION_CASE(schulz)
    ULVANE_DISTRIBUTION_CASE(lognorm)
    ULVANE_DISTRIBUTION_CASE(normal)
    ULVANE_DISTRIBUTION_CASE(uniform)
    ULVANE_DISTRIBUTION_CASE(triangular)
#undef ULVANE_DISTRIBUTION_CASE
    cases.push_back(
        kernel_of("distribution of parameters", node<fn::normal_distribution_functor_h<R, P, P>>(x(), p, a)));
    return cases;
}

std::vector<kernel_case> cuda_kernel_text_test::operators_and_conditions() const {
    const double inf = std::numeric_limits<double>::infinity();
    // This one condition is used in several cases below, and twice within one kernel in logical_or
    // and in the nested conditional, so the emitter must cope with meeting the same condition
    // again without declaring a name twice.
    const B less = compare<fn::bool_functor_less_operator_h>(x(), y());
    // Parameters appear on the left in some cases and on the right in others, since each operand
    // type selects another instance of the node. The nested conditional puts a second conditional
    // inside a function call in one branch and gamma_p in the other, so that code arising within a
    // branch is compiled too.
    return {
        kernel_of("plus", two<fn::plus_functor_h>(x(), y())),
        kernel_of("minus of a parameter", two<fn::minus_functor_h, R, P>(x(), p)),
        kernel_of("multiply by a parameter", two<fn::multiply_functor_h, P, R>(p, y())),
        kernel_of("divide", two<fn::divide_functor_h>(x(), y())),
        kernel_of("divide by a parameter", two<fn::divide_functor_h, R, P>(x(), p)),
        kernel_of("power", two<fn::power_functor_h>(x(), y())),
        kernel_of("power of a parameter", two<fn::power_functor_h, R, P>(x(), p)),
        kernel_of("power repeated", two<fn::power_functor_h>(x(), constant(3.0))),
        kernel_of("unary minus", unary<fn::unary_minus_functor_h>(x())),
        kernel_of("equal_to", compare<fn::bool_functor_equal_to_operator_h>(x(), y())),
        kernel_of("not_equal_to", compare<fn::bool_functor_not_equal_to_operator_h, R, P>(x(), p)),
        kernel_of("less", less),
        kernel_of("less_equal", compare<fn::bool_functor_less_equal_operator_h, P, R>(p, y())),
        kernel_of("greater", compare<fn::bool_functor_greater_operator_h>(x(), y())),
        kernel_of("greater_equal", compare<fn::bool_functor_greater_equal_operator_h>(x(), y())),
        kernel_of("logical_and", compare<fn::bool_functor_logical_and_operator_h, B, B>(less, close(0.5, 1e-3))),
        kernel_of("logical_or", compare<fn::bool_functor_logical_or_operator_h, B, B>(less, less)),
        kernel_of("logical_not", node<fn::bool_functor_logical_not_operator_h<B, B>>(less)),
        kernel_of("close_to", close(0.5, 1e-3)),
        kernel_of("close_to of an infinite tolerance", close(inf, 0.0)),
        kernel_of("conditional", node<fn::conditional_functor_h<R, B, R, R>>(less, x(), y())),
        kernel_of("conditional of a parameter", node<fn::conditional_functor_h<R, B, R, P>>(close(0.1, 0.0), x(), p)),
        kernel_of("nested conditional",
                  node<fn::conditional_functor_h<R, B, R, R>>(
                      less, unary<fn::exp_functor_h>(node<fn::conditional_functor_h<R, B, R, R>>(less, y(), x())),
                      node<fn::gamma_p_functor_h<R, R>>(x(), y()))),
    };
}

std::vector<kernel_case> cuda_kernel_text_test::integrals() const {
    const double inf = std::numeric_limits<double>::infinity();
    // kernel_source maps vx and vy but not s, so s has a name in the kernel just within an
    // integral over it. Do not use the integrand below outside such an integral.
    const variable_t s("s");
    const R integrand = unary<fn::exp_functor_h>(two<fn::multiply_functor_h>(identity(s), x()));
    std::vector<kernel_case> cases;
    // A maxiter of 0 selects the fixed form and 8 the adaptive one, so each kind in this loop is
    // compiled in both forms. The form is part of the case name to tell the two apart in a
    // failure.
    for (const int maxiter : {0, 8}) {
        const std::string form = maxiter == 0 ? " fixed" : " adaptive";
        // The rule size is a template argument of the node, so it has to reach the lambda as one
        // too and cannot come from a runtime loop.
        for_each_rule([&]<std::size_t N>() {
            cases.push_back(kernel_of("agk " + std::to_string(N) + form,
                                      integral<in::agk_f_v_limp_h<N>>(integrand, s, P::make_from_value(0.0), p,
                                                                      tolerances(1e-6, 1e-6, maxiter))));
        });
        // The upper limit is the functor y() here, so the range of integration depends on var_1
        // instead of on a parameter.
        cases.push_back(kernel_of(
            "agk of functor limits" + form,
            integral<in::agk_f_v_limf_h<15>>(integrand, s, constant(0.0), y(), tolerances(1e-6, 1e-6, maxiter))));
        // The integration variable is the parameter t while the integrand also reads the variable
        // x, so a bound parameter and a mapped variable meet in one loop.
        cases.push_back(
            kernel_of("agk over a parameter" + form,
                      integral<in::agk_f_p_limf_h<15>>(two<fn::multiply_functor_h>(of_parameter(t), x()), t,
                                                       constant(0.0), y(), tolerances(1e-6, 1e-6, maxiter))));
        cases.push_back(kernel_of(
            "weighted" + form, weighted<in::wint_f_v_limp_h<15>>(integrand, identity(s), s, P::make_from_value(0.0), p,
                                                                 tolerances(1e-6, 1e-6, maxiter))));
        // Both functors are written in s, and vx is the point of the convolution. The integrand
        // reads x as well, so var_0 serves both as the point and as an ordinary operand.
        cases.push_back(kernel_of("convolution" + form,
                                  convolution<in::convol_f_f_v_f_h<15>>(integrand, identity(s), s, vx, 0.0, 1.0,
                                                                        tolerances(1e-6, 1e-6, maxiter))));
        // Here both operands, the variable and the point are parameters. The point is a new free
        // parameter u, distinct from the t that is integrated over.
        cases.push_back(
            kernel_of("convolution of parameters" + form,
                      convolution<in::convol_f_p_p_p_h<7>>(of_parameter(t), t * a, t, free_parameter("u", 0.0), -0.5,
                                                           1.5, tolerances(1e-6, 1e-6, maxiter))));
    }
    // An infinite tolerance is the same hazard as an infinite constant: whatever is written for it
    // must still be valid code. It is tried in the adaptive form, where the tolerance has a use.
    cases.push_back(
        kernel_of("agk of an infinite tolerance",
                  integral<in::agk_f_v_limp_h<15>>(integrand, s, P::make_from_value(0.0), p, tolerances(inf, 0.0, 8))));
    // The inner integral runs over vx, which kernel_source has already mapped to var_0, so its
    // binding must take precedence within the inner loop. What remains is a function of s,
    // integrated from 0 to a: the integral over s of the integral from 0 to p of exp(s * x) over
    // x. The loops also must not share names.
    cases.push_back(kernel_of("nested agk", integral<in::agk_f_v_limp_h<15>>(
                                                integral<in::agk_f_v_limp_h<7>>(integrand, vx, P::make_from_value(0.0),
                                                                                p, tolerances(1e-6, 1e-6, 4)),
                                                s, P::make_from_value(0.0), a, tolerances(1e-6, 1e-6, 4))));
    cases.push_back(kernel_of("filon sine", filon<ULVANE_FILON_SIN_F_LIMP(7)>(integrand, s, P::make_from_value(0.0), p,
                                                                              a, filon_settings(1e-8))));
    cases.push_back(kernel_of("filon cosine", filon<ULVANE_FILON_COS_F_LIMP(7)>(integrand, s, P::make_from_value(0.0),
                                                                                p, a, filon_settings(1e-8))));
    return cases;
}

// The node takes ownership of its operands and the P takes ownership of the node. The tables below
// name the operand types explicitly so that each instance matches their function pointer type.
template <template <class> class Node, class... A>
P expression(A... operands) {
    return P(std::make_unique<Node<P>>(std::move(operands)...));
}

// The helper expression accepts templates of one type argument, but the conditional also takes the
// type of its condition. The alias fixes that second argument so that it can be passed.
template <class Pp>
using conditional_of = en::conditional_parameter_h<Pp, constraint_t>;

// The counterpart of expression for conditions: a constraint is made through make_from_handler
// instead of a constructor.
template <template <class> class Node, class... A>
constraint_t condition(A... operands) {
    return constraint_t::make_from_handler(std::make_unique<Node<constraint_t>>(std::move(operands)...));
}

// The parameter kinds whose formula CUDA compiles, each over the bound t and the free a.
std::vector<kernel_case> cuda_kernel_text_test::parameter_formulas() const {
    using unary_t = P (*)(P);
    using binary_t = P (*)(P, P);
    const std::vector<std::pair<const char*, unary_t>> one_operand{
        {"abs", expression<en::abs_parameter_h, P>},
        {"acos", expression<en::acos_parameter_h, P>},
        {"acosh", expression<en::acosh_parameter_h, P>},
        {"asin", expression<en::asin_parameter_h, P>},
        {"asinh", expression<en::asinh_parameter_h, P>},
        {"atan", expression<en::atan_parameter_h, P>},
        {"atanh", expression<en::atanh_parameter_h, P>},
        {"cos", expression<en::cos_parameter_h, P>},
        {"cosh", expression<en::cosh_parameter_h, P>},
        {"erf", expression<en::erf_parameter_h, P>},
        {"erfc", expression<en::erfc_parameter_h, P>},
        {"exp", expression<en::exp_parameter_h, P>},
        {"j1_over_x", expression<en::j1_over_x_parameter_h, P>},
        {"log", expression<en::log_parameter_h, P>},
        {"log10", expression<en::log10_parameter_h, P>},
        {"log2", expression<en::log2_parameter_h, P>},
        {"sin", expression<en::sin_parameter_h, P>},
        {"sinc", expression<en::sinc_parameter_h, P>},
        {"sinh", expression<en::sinh_parameter_h, P>},
        {"sqrt", expression<en::sqrt_parameter_h, P>},
        {"tan", expression<en::tan_parameter_h, P>},
        {"tanh", expression<en::tanh_parameter_h, P>},
        {"unary_minus", expression<en::unary_minus_parameter_h, P>},
        {"unary_plus", expression<en::unary_plus_parameter_h, P>}};
    const std::vector<std::pair<const char*, binary_t>> two_operands{
        {"plus", expression<en::plus_parameter_h, P, P>},         {"minus", expression<en::minus_parameter_h, P, P>},
        {"multiply", expression<en::multiply_parameter_h, P, P>}, {"divide", expression<en::divide_parameter_h, P, P>},
        {"power", expression<en::power_parameter_h, P, P>},       {"atan2", expression<en::atan2_parameter_h, P, P>}};
    std::vector<kernel_case> cases;
    // The operand is t * a rather than a bare t, so each function is written around another
    // formula, one with a bound and a free part.
    for (const auto& [kind, make] : one_operand)
        cases.push_back(kernel_of(std::string(kind) + " parameter", over_t(make(t * a))));
    // The bound t comes first and the free a second, which matters for minus, divide, power and
    // atan2.
    for (const auto& [kind, make] : two_operands)
        cases.push_back(kernel_of(std::string(kind) + " parameter", over_t(make(t, a))));
    cases.push_back(kernel_of("max parameter", over_t(expression<en::max_parameter_h>(std::vector<P>{t, a}))));
    // Two operands are needed here: a min of three, {t, a, a}, is among the refused expressions
    // further down. The order is the reverse of the max case, so the bound operand is tried in
    // both places.
    cases.push_back(kernel_of("min parameter", over_t(expression<en::min_parameter_h>(std::vector<P>{a, t}))));
    const constraint_t less = condition<en::bool_less_operator_h>(t, a);
    // The condition reads t < a and not a == t, which takes a comparison, a negation and a
    // conjunction through the formula writer in one case.
    const constraint_t both = condition<en::bool_logical_and_operator_h>(
        less, condition<en::bool_logical_not_operator_h>(condition<en::bool_equal_to_operator_h>(a, t)));
    cases.push_back(kernel_of("conditional parameter",
                              over_t(expression<conditional_of>(both, t * a, expression<en::exp_parameter_h>(t)))));
    return cases;
}

TEST_F(cuda_kernel_text_test, every_kind_with_gpu_text_compiles_as_cuda_device_code) {
    // GTEST_SKIP returns from the test, so nothing below runs without a usable compiler, and the
    // reason is shown in the report.
    if (const std::string missing = missing_cuda_clang(); !missing.empty()) GTEST_SKIP() << missing;
    std::vector<kernel_case> cases = leaves_and_functions();
    // The elements of an initializer list are const, so part is taken by value; this copy is what
    // makes it possible to move the cases out in the inner loop.
    for (std::vector<kernel_case> part : {operators_and_conditions(), integrals(), parameter_formulas()})
        for (kernel_case& c : part) cases.push_back(std::move(c));

    std::vector<std::string> sources;
    // The size before the insertion is the index of the new kernel, so sources[i] belongs to
    // cases[i] and holds kernel_i. The loop that names failures relies on this pairing.
    for (const kernel_case& c : cases) sources.push_back(kernel_source(c, static_cast<int>(sources.size()), vx, vy));
    std::string all;
    for (const std::string& source : sources) all += source;
    // One compiler run for all kernels keeps the passing test quick; the run per kernel is made
    // just when this one fails.
    const auto compiled = compile_as_cuda(all);
    if (compiled.ran) return;
    // Name the kernels that fail on their own.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto alone = compile_as_cuda(sources[i]);
        EXPECT_TRUE(alone.ran) << cases[i].name << ":\n" << alone.output << sources[i];
    }
    // This fails the test even if each kernel compiles alone, as when two of them clash in one
    // file; the output of the joint run is then the sole explanation.
    FAIL() << compiled.output;
}

// The parameter kinds CUDA has no text for, and the expressions that write no formula at all,
// under a binding: refused with the functor base's error naming the kind, with nothing of their
// text written; the same expressions away from a binding are entries of the parameter array.
TEST_F(cuda_kernel_text_test, parameter_formulas_without_cuda_text_are_refused) {
    // The kind is the name expected at the end of the error message, which need not be that of the
    // outermost expression.
    struct refusal_case {
        P expression;
        std::string kind;
    };
    const constraint_t near = condition<en::bool_close_to_h>(t, a, tolerance("abs", 0.1), tolerance("rel", 0.0));
    const P gamma = expression<en::gamma_p_parameter_h>(t, a);
    // The conditional is refused because of its condition alone: the same kind compiles in
    // parameter_formulas with a condition made of less, not and equal_to. In the last case the
    // product and exp both have text, so the error must name gamma_p inside them.
    const std::vector<refusal_case> cases{
        {expression<en::arg_parameter_h>(t), "arg_parameter_handler"},
        {expression<en::imag_parameter_h>(t), "imag_parameter_handler"},
        {expression<en::real_parameter_h>(t), "real_parameter_handler"},
        {expression<en::norm_parameter_h>(t), "norm_parameter_handler"},
        {gamma, "gamma_p_parameter_handler"},
        {expression<en::gamma_q_parameter_h>(t, a), "gamma_q_parameter_handler"},
        {expression<en::tgamma_lower_parameter_h>(t, a), "tgamma_lower_parameter_handler"},
        {expression<en::tgamma_upper_parameter_h>(t, a), "tgamma_upper_parameter_handler"},
        {expression<en::cyl_bessel_j_parameter_h>(t, a), "cyl_bessel_j_parameter_handler"},
        // The condition writes "(" and then answers false.
        {expression<conditional_of>(near, t, a), "conditional_parameter_handler"},
        {expression<en::sum_parameter_h>(std::vector<P>{t, a}), "sum_parameter_handler"},
        {expression<en::min_parameter_h>(std::vector<P>{t, a, a}), "min_parameter_handler"},
        {expression<en::normal_distribution_parameter_h>(t, a, a), "normal_distrparam_handler"},
        // The innermost expression without text is the one named.
        {a * expression<en::exp_parameter_h>(gamma), "gamma_p_parameter_handler"},
    };
    for (const refusal_case& c : cases) {
        // Each case needs a new context, because the expected index 0 holds for the first
        // parameter entry of a context.
        fn::gpu_codegen_context_t context;
        std::ostringstream free;
        fn::emit_gpu_parameter(free, context, c.expression);
        EXPECT_EQ(free.str(), "(float)params[0]") << c.kind;
        // The binding must come after the free text is checked and must be a named object: it
        // holds to the end of this pass of the loop, and a temporary would be gone at the
        // semicolon. Declared after the context, it is also destroyed before it.
        const fn::gpu_codegen_context_t::scoped_binding binding(context, t.getp(), "_t");
        // A stream of its own shows whether a refused formula leaks a partial text. For the
        // conditional, the "(" written before the condition gives up must not arrive here.
        std::ostringstream bound;
        EXPECT_EQ(error_of([&] { fn::emit_gpu_parameter(bound, context, c.expression); }),
                  "GPU JIT: this functor type does not support CUDA codegen yet: parameter expression " + c.kind);
        EXPECT_EQ(bound.str(), "") << c.kind;
    }
    // Inside an integral over t, as a user meets it.
    fn::gpu_codegen_context_t context;
    // No binding is made by hand this time; the integral binds t itself while it is emitted, and
    // the error must come through that path unchanged.
    EXPECT_EQ(error_of([&] { emitted(over_t(expression<conditional_of>(near, t, a)), context); }),
              "GPU JIT: this functor type does not support CUDA codegen yet: parameter expression "
              "conditional_parameter_handler");
}

// CUDA's J1 where the formula names the standard library's Bessel function; the formula text
// itself is unchanged.
TEST_F(cuda_kernel_text_test, j1_over_x_writes_cudas_j1) {
    const P f = expression<en::j1_over_x_parameter_h>(t);
    fn::gpu_codegen_context_t context;
    // While this object lives, t is written as _t instead of as an entry of params.
    const fn::gpu_codegen_context_t::scoped_binding binding(context, t.getp(), "_t");
    std::ostringstream out;
    fn::emit_gpu_parameter(out, context, f);
    // Near zero the text switches to the start of the series, since the quotient would be 0/0 at
    // zero. For t = 0 the first branch gives 0.5 * (1.0 - 0) = 0.5, the limit of J1(t)/t; for t =
    // 1 the second gives j1(1)/1.
    EXPECT_EQ(out.str(), "(fabs(_t)<1e-6?0.5*(1.0-(_t)*(_t)/8.0):j1(_t)/(_t))");
    std::ostringstream formula;
    // The callback writes each operand, here always as "t", and the returned bool says whether the
    // formula could be written. Calling the node directly bypasses the emitter, which is where the
    // Bessel call becomes j1.
    EXPECT_TRUE(f.getp()->write_formula(formula, [](std::ostream& o, const P&) { o << "t"; }));
    EXPECT_EQ(formula.str(), "(fabs(t)<1e-6?0.5*(1.0-(t)*(t)/8.0):std::cyl_bessel_j(1.0,t)/(t))");
}

}  // namespace
