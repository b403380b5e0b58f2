// The incomplete-gamma, Bessel and adaptive Gauss-Kronrod kernel texts, compiled as host C with
// a small stub header (the rule tables, built from the quadrature core's rules) and run: their
// values against the long double reference, the double-precision nodes and closed forms.
#include "ulvane/core/functor/gpu_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/functor/gpu_rule_tables.h"
#include "core/functor/host_program.h"
#include "core/functor/incomplete_gamma_reference.h"
#include "core/functor/node_test_support.h"
#include "ulvane/core/functor/special_nodes.h"
#include "ulvane/core/integration/gk_rule.h"

namespace {

using namespace node_test_support;
namespace integration = ulvane::core::integration;
using gpu_rule_tables::c_float;
using gpu_rule_tables::gk_tables;

// The half tables hold the centre once, last: both weight sets of the full rule sum to 2.
TEST(gpu_gk_tables, half_tables_hold_the_centre_once) {
    using rule = integration::gk_storage<21>;
    double kronrod = rule::wgk.back(), gauss = 0.0;
    for (std::size_t p = 0; p + 1 < rule::wgk.size(); ++p) kronrod += 2.0 * rule::wgk[p];
    for (const double w : rule::wg) gauss += 2.0 * w;
    EXPECT_NEAR(kronrod, 2.0, 1e-14);
    EXPECT_NEAR(gauss, 2.0, 1e-14);
}

// A host program of kernels `float kernel_i(float var_0, float var_1, int* flag)`, each the
// statements and result of one emission, and a main that prints the value and flag of each call.
class host_kernels {
public:
    // The kernel's index.
    int add(const std::string& statements, const std::string& result, const std::string& flag = "0") {
        const int index = m_count++;
        m_kernels << "static float kernel_" << index << "(float var_0, float var_1, int* flag) {\n"
                  << statements << "        *flag = " << flag << ";\n        return " << result << ";\n}\n";
        return index;
    }
    void call(int kernel, double v0, double v1) {
        m_calls << "    { int f; float r = kernel_" << kernel << "(" << c_float(v0) << ", " << c_float(v1)
                << ", &f); printf(\"%.9e %d\\n\", (double)r, f); }\n";
    }

    // The value and flag of each call; an empty list when the program did not build (the
    // compiler's messages in `log`).
    std::vector<std::pair<double, int>> run(std::string& log) const {
        const auto run = host_program::build_and_run(
            {{"kernel_stub.h", "#include <math.h>\n#include <stdio.h>\n" + gk_tables<15>() + gk_tables<21>()},
             {"kernels.c", "#include \"kernel_stub.h\"\n" + m_kernels.str() + "int main(void) {\n" + m_calls.str() +
                               "    return 0;\n}\n"}},
            "kernels.c", "-x c -std=gnu11 -O1");
        std::vector<std::pair<double, int>> out;
        if (!run.ran) {
            log = run.output;
            return out;
        }
        std::istringstream results(run.output);
        double value = 0.0;
        int flag = 0;
        while (results >> value >> flag) out.emplace_back(value, flag);
        return out;
    }

private:
    int m_count = 0;
    std::ostringstream m_kernels, m_calls;
};

class gpu_kernels_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host_program::compiler_available()) GTEST_SKIP() << "no host compiler";
    }

    // The kernel of a functor of x (var_0) and y (var_1), in a context of its own.
    int add_node(host_kernels& program, const R& f) {
        fn::gpu_codegen_context_t context;
        context.map_variable(vx, 0);
        context.map_variable(vy, 1);
        const std::string result = emitted(f, context);
        return program.add(context.body(), result);
    }

    std::vector<std::pair<double, int>> run(const host_kernels& program, std::size_t calls) {
        std::string log;
        auto results = program.run(log);
        EXPECT_EQ(results.size(), calls) << log;
        return results;
    }

    R x() const { return identity(vx); }
    R y() const { return identity(vy); }
    variable_t vx{"x"}, vy{"y"};
};

// Single precision: the series and fraction stop at 3e-7, and the prefactor's exponent carries
// the float error of a ln x.
TEST_F(gpu_kernels_test, incomplete_gamma_kernels_meet_the_reference_to_float_accuracy) {
    host_kernels program;
    const int p = add_node(program, node<fn::gamma_p_functor_h<R, R>>(x(), y()));
    const int q = add_node(program, node<fn::gamma_q_functor_h<R, R>>(x(), y()));
    std::vector<std::pair<double, double>> points;
    for (const double a : {0.5, 1.0, 2.5, 10.0})
        for (const double xv : {0.0, 0.1, 1.0, 5.0, 30.0}) {
            points.emplace_back(a, xv);
            program.call(p, xv, a);
            program.call(q, xv, a);
        }
    const auto results = run(program, 2 * points.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto [a, xv] = points[i / 2];
        const auto r = incomplete_gamma_reference::reference_gamma(a, xv);
        const double expected = static_cast<double>(i % 2 == 0 ? r.p : r.q);
        EXPECT_LE(std::fabs(results[i].first - expected), 1e-4 * expected)
            << (i % 2 == 0 ? "P(" : "Q(") << a << ", " << xv << ") = " << results[i].first << ", expected " << expected;
    }
}

// Integer orders at both signs of x: J_n(-x) = (-1)^n J_n(x), as the double-precision node.
TEST_F(gpu_kernels_test, bessel_kernel_keeps_the_sign_of_odd_orders_at_negative_x) {
    host_kernels program;
    const R bessel = node<fn::cyl_bessel_j_functor_h<R, R>>(x(), y());
    const int kernel = add_node(program, bessel);
    std::vector<std::pair<double, double>> points;
    for (const double n : {0.0, 1.0, 2.0, 3.0, 5.0})
        for (const double xv : {-7.5, -2.0, -0.5, 0.5, 3.0, 7.5}) {
            points.emplace_back(n, xv);
            program.call(kernel, xv, n);
        }
    const auto results = run(program, points.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto [n, xv] = points[i];
        vx.set_value(xv);
        vy.set_value(n);
        const double expected = ulvane::core::operand_value(bessel);
        EXPECT_NEAR(results[i].first, expected, 2e-6 + 1e-4 * std::fabs(expected)) << "J_" << n << "(" << xv << ")";
    }
}

// One adaptive loop over [lo, hi] in a context of its own; `integrand` writes the integrand at
// its variable's name.
struct gk_case {
    int points;
    int capacity;
    float epsabs, epsrel;
    std::string lo, hi;
    std::function<void(std::ostream&, fn::gpu_codegen_context_t&, const std::string&)> integrand;
};

int add_loop(host_kernels& program, const gk_case& c) {
    fn::gpu_codegen_context_t context;
    const std::string tag = context.make_tau_name();
    std::ostringstream out;
    const std::string flag = fn::emit_gpu_adaptive_gk_loop(
        out, context, tag, "gk" + std::to_string(c.points), c.points, c.capacity, c.epsabs, c.epsrel, c.lo, c.hi,
        [&](std::ostream& value) { c.integrand(value, context, tag); });
    return program.add(context.body(), out.str(), flag);
}

void write_one_plus_inverse_sqrt(std::ostream& out, fn::gpu_codegen_context_t&, const std::string& t) {
    out << "(1.0f + 1.0f / sqrtf(" << t << "))";
}

// A full stack stops the refinement with the whole interval in the result and reports the
// result as not converged; M below 1 is the single rule of M = 1. (The float error estimate is
// at least 50 FLT_EPSILON, 6e-6, of the integral of |f|: no smaller relative tolerance is met.)
TEST_F(gpu_kernels_test, adaptive_loop_keeps_the_whole_interval_and_flags_a_spent_stack) {
    host_kernels program;
    const auto exp_integrand = [](std::ostream& out, fn::gpu_codegen_context_t&, const std::string& t) {
        out << "expf(" << t << ")";
    };
    // The integrand's statements go inside the rule's loop, once per subinterval block.
    const auto square_integrand = [](std::ostream& out, fn::gpu_codegen_context_t& context, const std::string& t) {
        context.current_statements() << "            float _sq = " << t << " * " << t << ";\n";
        out << "_sq";
    };
    const std::vector<std::pair<gk_case, double>> cases{
        {{15, 16, 1e-4f, 1e-4f, "0.0f", "1.0f", exp_integrand}, std::exp(1.0) - 1.0},
        {{21, 16, 1e-4f, 1e-4f, "var_0", "var_1", square_integrand}, 8.0 / 3.0},
        {{15, 2, 1e-7f, 1e-7f, "0.0f", "1.0f", write_one_plus_inverse_sqrt}, 3.0},
        {{15, 3, 1e-7f, 1e-7f, "0.0f", "1.0f", write_one_plus_inverse_sqrt}, 3.0},
        {{15, 6, 1e-7f, 1e-7f, "0.0f", "1.0f", write_one_plus_inverse_sqrt}, 3.0},
        {{15, 16, 1e-7f, 1e-7f, "0.0f", "1.0f", write_one_plus_inverse_sqrt}, 3.0},
    };
    for (const auto& [c, exact] : cases) program.call(add_loop(program, c), 0.0, 2.0);
    // The rule once on [0, 1], for M = 1, 0 and -4.
    for (const int capacity : {1, 0, -4})
        program.call(add_loop(program, {15, capacity, 1e-7f, 1e-7f, "0.0f", "1.0f", write_one_plus_inverse_sqrt}), 0.0,
                     0.0);

    const auto results = run(program, cases.size() + 3);
    ASSERT_EQ(results.size(), cases.size() + 3);
    EXPECT_NEAR(results[0].first, cases[0].second, 3e-6);
    EXPECT_EQ(results[0].second, 0);
    EXPECT_NEAR(results[1].first, cases[1].second, 3e-6);
    EXPECT_EQ(results[1].second, 0);
    // Each pass halves the subinterval at the singularity, whose error falls by 1/sqrt(2).
    double previous_error = 1.0;
    for (std::size_t i = 2; i < cases.size(); ++i) {
        const double error = std::fabs(results[i].first - 3.0);
        EXPECT_LT(error, previous_error) << "M = " << cases[i].first.capacity;
        EXPECT_LT(error, 0.05) << "M = " << cases[i].first.capacity;
        EXPECT_EQ(results[i].second, 1) << "M = " << cases[i].first.capacity;
        previous_error = error;
    }
    double abserr = 0, resabs = 0, resasc = 0;
    const double single = integration::apply_gk_rule<integration::gk_storage<15>>(
        std::function<double(double)>([](double t) { return 1.0 + 1.0 / std::sqrt(t); }), 0.0, 1.0, abserr, resabs,
        resasc);
    for (std::size_t i = cases.size(); i < results.size(); ++i) {
        EXPECT_NEAR(results[i].first, single, 2e-6 * single);
        EXPECT_EQ(results[i].second, 1);
    }
}

TEST_F(gpu_kernels_test, two_adaptive_loops_in_one_kernel_use_names_of_their_own) {
    fn::gpu_codegen_context_t context;
    std::ostringstream sum;
    for (const char* hi : {"3.14159265f", "1.0f"}) {
        const std::string tag = context.make_tau_name();
        fn::emit_gpu_adaptive_gk_loop(sum, context, tag, "gk15", 15, 8, 1e-6f, 1e-6f, "0.0f", hi,
                                      [&](std::ostream& out) { out << "sinf(" << tag << ")"; });
        sum << " + ";
    }
    sum << "0.0f";
    host_kernels program;
    program.call(program.add(context.body(), sum.str()), 0.0, 0.0);
    const auto results = run(program, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].first, 2.0 + (1.0 - std::cos(1.0)), 1e-5);
}

TEST(gpu_kernel_text, writes_the_tolerances_with_six_digits_and_the_integrand_once_per_rule) {
    fn::gpu_codegen_context_t context;
    std::ostringstream out;
    int integrand_calls = 0;
    const std::string flag = fn::emit_gpu_adaptive_gk_loop(out, context, "_tau_3", "gk61", 61, 16, 1e-10f, 0.5f, "0.0f",
                                                           "1.0f", [&](std::ostream& value) {
                                                               ++integrand_calls;
                                                               value << "_tau_3";
                                                           });
    EXPECT_EQ(out.str(), "_res__tau_3");
    EXPECT_EQ(flag, "_nconv__tau_3");
    EXPECT_EQ(integrand_calls, 3);
    const std::string body = context.body();
    EXPECT_NE(body.find("        float _tol__tau_3 = fmaxf(1.00000e-10f, 0.500000f * fabsf(_r0__tau_3));\n"),
              std::string::npos);
    EXPECT_NE(body.find("        float _c__ll__tau_3__tau_3 = (_ll__tau_3 + _hl__tau_3) * 0.5f;\n"), std::string::npos);
    EXPECT_NE(body.find("        for (int _it__tau_3 = 1; _it__tau_3 < 16; ++_it__tau_3) {\n"), std::string::npos);
}

TEST(gpu_kernel_text, an_integrand_without_target_raises_bad_function_call) {
    fn::gpu_codegen_context_t context;
    std::ostringstream out;
    EXPECT_THROW(fn::emit_gpu_adaptive_gk_loop(out, context, "_tau_0", "gk15", 15, 4, 1e-6f, 1e-6f, "0.0f", "1.0f", {}),
                 std::bad_function_call);
    EXPECT_EQ(context.statement_depth(), 0u);
}

}  // namespace
