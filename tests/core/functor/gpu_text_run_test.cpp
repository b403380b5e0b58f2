// The GPU text of a small graph, wrapped in a host program with a stub of what the kernel source
// needs, compiled with the build's C++ compiler and run: its values agree with evaluate to float
// precision. (The text is C++: static_cast, lambdas.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/functor/host_program.h"
#include "core/functor/node_test_support.h"

namespace {

using namespace node_test_support;

// What the emitted text calls without defining it.
constexpr const char* stub_header = R"(#pragma once
#include <math.h>
#define __device__
__device__ inline float ulvane_pow(float base, float exponent) { return powf(base, exponent); }
)";

struct point_t {
    double x, y, p;
};

// One kernel call per point; params holds the values of the context's parameters at the point.
std::string kernel_program(const std::string& body, const std::string& result, const std::vector<std::string>& calls) {
    std::ostringstream out;
    out << "#include \"gpu_stub.h\"\n#include <stdio.h>\n\n"
        << "__device__ double kernel(float var_0, float var_1, const double* params) {\n"
        << body << "        return " << result << ";\n}\n\n"
        << "int main(void) {\n";
    for (const std::string& call : calls) out << "    " << call << "\n";
    out << "    return 0;\n}\n";
    return out.str();
}

// The numbers a program printed.
std::vector<double> values_in(const std::string& output) {
    std::istringstream in(output);
    std::vector<double> values;
    for (double value = 0.0; in >> value;) values.push_back(value);
    return values;
}

TEST(gpu_text_run, the_compiled_text_agrees_with_evaluate) {
    if (!host_program::compiler_available()) GTEST_SKIP() << "no host compiler";

    variable_t vx("x"), vy("y");
    P p = P::make_from_name("p");
    const R x = identity(vx), y = identity(vy);
    const auto less = [](R l, R r) { return node<fn::bool_functor_less_operator_h<B, R, R>>(l, r); };
    const auto choose = [](B c, R a, R b) { return node<fn::conditional_functor_h<R, B, R, R>>(c, a, b); };
    // x < p ? sin(x) * y + p : (y < x ? exp(y / p) - sqrt(|x|) : x^2), minus (|y| + 1)^p
    const R sin_x_y = node<fn::multiply_functor_h<R, R, R>>(node<fn::sin_functor_h<R, R>>(x), y);
    const R if_true = node<fn::plus_functor_h<R, R, P>>(sin_x_y, p);
    const R exp_y_p = node<fn::exp_functor_h<R, R>>(node<fn::divide_functor_h<R, R, P>>(y, p));
    const R root = node<fn::sqrt_functor_h<R, R>>(node<fn::abs_functor_h<R, R>>(x));
    const R inner = choose(less(y, x), node<fn::minus_functor_h<R, R, R>>(exp_y_p, root),
                           node<fn::power_functor_h<R, R, R>>(x, constant(2.0)));
    const R outer = choose(node<fn::bool_functor_less_operator_h<B, R, P>>(x, p), if_true, inner);
    const R lifted = node<fn::power_functor_h<R, R, P>>(
        node<fn::plus_functor_h<R, R, R>>(node<fn::abs_functor_h<R, R>>(y), constant(1.0)), p);
    const R f = node<fn::plus_functor_h<R, R, R>>(outer, node<fn::unary_minus_functor_h<R, R>>(lifted));

    fn::gpu_codegen_context_t context;
    context.map_variable(vx, 0);
    context.map_variable(vy, 1);
    const std::string result = emitted(f, context);
    ASSERT_EQ(context.parameters().size(), 1u);

    // Each branch of both conditionals, and a negative exponent.
    const std::vector<point_t> points{{0.4, 2.5, 1.5}, {2.0, -0.8, 1.2}, {3.0, 4.0, 0.5}, {-1.3, 0.7, -2.0}};
    std::vector<std::string> calls;
    std::vector<double> evaluated;
    for (const point_t& at : points) {
        vx.set_value(at.x);
        vy.set_value(at.y);
        p.getp()->set_value(at.p, true, false);
        const double chosen = at.x < at.p   ? std::sin(at.x) * at.y + at.p
                              : at.y < at.x ? std::exp(at.y / at.p) - std::sqrt(std::fabs(at.x))
                                            : at.x * at.x;
        const double expected = chosen - std::pow(std::fabs(at.y) + 1.0, at.p);
        evaluated.push_back(ulvane::core::operand_value(f));
        EXPECT_NEAR(evaluated.back(), expected, 1e-14 * std::fabs(expected)) << "x = " << at.x;
        char call[256];
        std::snprintf(
            call, sizeof call,
            "{ const double params[] = {%.17g}; printf(\"%%.9g\\n\", kernel((float)%.17g, (float)%.17g, params)); }",
            context.parameters()[0].getp()->get_value(), at.x, at.y);
        calls.push_back(call);
    }

    const std::string source = kernel_program(context.body(), result, calls);
    const auto run =
        host_program::build_and_run({{"gpu_stub.h", stub_header}, {"kernel.cpp", source}}, "kernel.cpp", "-std=c++17");
    ASSERT_TRUE(run.ran) << run.output << source;
    const std::vector<double> ran = values_in(run.output);
    ASSERT_EQ(ran.size(), points.size()) << source;
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(ran[i], evaluated[i], 1e-5 * std::max(1.0, std::fabs(evaluated[i]))) << "x = " << points[i].x;
}

// Values without a literal keep their meaning in the kernel: an infinite tolerance accepts any
// pair of finite values, and an infinite or NaN constant is what evaluate gives.
TEST(gpu_text_run, infinities_and_nans_are_what_evaluate_gives) {
    if (!host_program::compiler_available()) GTEST_SKIP() << "no host compiler";
    const double inf = std::numeric_limits<double>::infinity();
    variable_t vx("x"), vy("y");
    const R x = identity(vx), y = identity(vy);
    const B near = node<fn::bool_functor_close_to_h<B, R, R>>(x, y, tolerance("abs", inf), tolerance("rel", 0.0));
    const R f = node<fn::conditional_functor_h<R, B, R, R>>(near, node<fn::plus_functor_h<R, R, R>>(x, constant(-inf)),
                                                            constant(std::nan("")));
    fn::gpu_codegen_context_t context;
    context.map_variable(vx, 0);
    context.map_variable(vy, 1);
    const std::string result = emitted(f, context);
    const std::vector<std::pair<double, double>> points{{1.0, 2e30}, {std::nan(""), 0.0}};
    std::vector<std::string> calls;
    for (const auto& [xv, yv] : points)
        calls.push_back("printf(\"%g\\n\", kernel((float)" + std::string(std::isnan(xv) ? "NAN" : "1.0") + ", (float)" +
                        std::to_string(yv) + ", 0));");
    const auto run = host_program::build_and_run(
        {{"gpu_stub.h", stub_header}, {"kernel.cpp", kernel_program(context.body(), result, calls)}}, "kernel.cpp",
        "-std=c++17");
    ASSERT_TRUE(run.ran) << run.output;
    std::istringstream printed(run.output);
    for (const auto& [xv, yv] : points) {
        vx.set_value(xv);
        vy.set_value(yv);
        const double expected = ulvane::core::operand_value(f);
        std::string text;
        printed >> text;
        EXPECT_EQ(text, std::isnan(expected) ? "nan" : "-inf") << "x = " << xv;
        EXPECT_EQ(std::isnan(expected), std::isnan(xv)) << "x = " << xv;
    }
}

}  // namespace
