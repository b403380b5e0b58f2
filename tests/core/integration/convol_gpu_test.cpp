// GPU text of the convolution nodes: the single-rule lines byte for byte, the kinds' texts of the
// point, the limits and g, the adaptive form, the refusals, the bindings on every way out, and
// the text compiled on the host against the node's own evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/functor/gpu_rule_tables.h"
#include "core/functor/host_program.h"
#include "core/integration/convol_fixture.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/integration/gk_storage.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace convol_fixture;
using context_t = fn::gpu_codegen_context_t;
using gpu_rule_tables::all_tables;
using gpu_rule_tables::c_float;

// Checks the kernel text that convolution nodes emit, first as strings and last by compiling it
// and comparing numbers. A test builds a node through the fixture, maps its variable point in a
// fresh codegen context where the kernel takes one as argument, and emits. The statements then
// collect in the context's body, while the output stream receives just the expression that names
// the result. The context also records rule sizes, parameters, name bindings and open statement
// streams, which the tests inspect afterwards. Class registration runs once, before the first test
// of the suite.
class convol_gpu_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

// The single-rule form as its table of lines reads, with the two lines that order reversed limits
// (after the limits) and the line that gives the integral their sign (last).
std::string single_rule_text(int n, const std::string& tau, const std::string& xtext, const std::string& lower,
                             const std::string& upper, const std::string& ftext, const std::string& gtext,
                             const std::string& statements = "") {
    // Each local name ends in the carrier's name, so the blocks of nested convolutions cannot
    // clash. With tau = "_tau_0" the accumulator is "_acc__tau_0", the double underscore coming
    // from the two parts.
    const std::string x = "_cv_x_" + tau, ll = "_ll_" + tau, hl = "_hl_" + tau, ctr = "_ctr_" + tau, hw = "_hw_" + tau,
                      acc = "_acc_" + tau, j = "_j_" + tau, sg = "_sg_" + tau;
    // Prefix of the node and weight tables the loop reads, for example gk15_xgk_full and
    // gk15_wgk_full for n = 15.
    const std::string rule = "gk" + std::to_string(n);
    // The sign has to be taken before the swap, because afterwards the upper limit is no longer
    // below the lower one. For limits 2 and -1 the sign is -1, the swap gives [-1, 2], the centre
    // is 0.5 and the half width 1.5, and the last line turns the positive-width result back to the
    // direction asked for. The clamp with fmaxf and fminf keeps a sample that float rounding
    // pushes past a limit inside the interval. The operands' statements stand after the sample's
    // declaration, since they may read it, and before the sum that uses their results.
    return "        float " + x + " = " + xtext + ";\n" +                            // the point
           "        float " + ll + " = " + lower + ";\n" +                           // 1
           "        float " + hl + " = " + upper + ";\n" +                           // 2
           "        float " + sg + " = " + hl + " < " + ll + " ? -1.0f : 1.0f;\n" +  // reversed
           "        if (" + hl + " < " + ll + ") { float _sw = " + ll + "; " + ll + " = " + hl + "; " + hl +
           " = _sw; }\n" +                                                                              // limits
           "        float " + ctr + " = (" + ll + " + " + hl + ") * 0.5f;\n" +                          // 3
           "        float " + hw + " = (" + hl + " - " + ll + ") * 0.5f;\n" +                           // 4
           "        float " + acc + " = 0.0f;\n" +                                                      // 5
           "        for (int " + j + " = 0; " + j + " < " + std::to_string(n) + "; ++" + j + ") {\n" +  // 6
           "            float " + tau + " = fmaxf(" + ll + ", fminf(" + hl + ", " + ctr + " + " + hw + " * " + rule +
           "_xgk_full[" + j + "]));\n" +                                                                           // 7
           statements +                                                                                            // 8
           "            " + acc + " += " + rule + "_wgk_full[" + j + "] * (" + ftext + ") * (" + gtext + ");\n" +  // 9
           "        }\n" +                                                                                         // 10
           "        " + acc + " *= " + hw + ";\n" +                                                                // 11
           "        " + acc + " *= " + sg + ";\n";  // their sign
}

template <class Node, class H>
std::string emitted_node(H h, context_t& context) {
    std::ostringstream out;
    // The cast inside node_of throws std::bad_cast when the handle holds another class, so a wrong
    // Node argument cannot pass unnoticed.
    node_of<Node>(h).emit_gpu_code(out, context);
    return out.str();
}

TEST_F(convol_gpu_test, the_single_rule_lines_for_every_rule) {
    for_each_rule([]<std::size_t N>() {
        using Node = in::convol_f_f_v_p_h<N>;
        const variable_t t("t"), x("x");
        R h = convolution<Node>(identity(t), identity(t), t, x, 0.0, 1.0, tolerances(1e-6, 1e-6, 0));
        context_t context;
        // Mapping x to index 0 is what makes its text var_0. Without a mapping or a binding the
        // emission throws, as a_point_out_of_the_kernel_scope shows.
        context.map_variable(x, 0);
        const std::string result = emitted_node<Node>(h, context);
        EXPECT_EQ(result, "_acc__tau_0");
        // This class holds its limits as parameters, so they are read from params[0] and params[1]
        // in that order. The operand g is the identity of its argument, so its text is just the
        // shifted point.
        EXPECT_EQ(context.body(), single_rule_text(static_cast<int>(N), "_tau_0", "var_0", "(float)params[0]",
                                                   "(float)params[1]", "_tau_0", "(_cv_x__tau_0 - _tau_0)"));
        EXPECT_EQ(context.gk_rules(), std::set<int>{static_cast<int>(N)});
        EXPECT_EQ(context.parameters().size(), 2u);
        const auto& node = node_of<Node>(h);
        // Both carriers have names only while the node writes its operands. A binding left behind
        // would let later text refer to a loop variable that is out of scope.
        EXPECT_FALSE(context.binding(node.tau().identity()));
        EXPECT_FALSE(context.binding(node.x_internal().identity()));
        EXPECT_EQ(context.statement_depth(), 0u);
    });
}

// x, the limits and g by the kind: a parameter x first among the kernel parameters, functor
// limits by their own text, a g that is X_internal itself as the shifted point, and an operand's
// statements inside the loop.
TEST_F(convol_gpu_test, the_texts_of_the_kinds) {
    const P t = argument<P>();
    const P x = quantity<P>(1.0);
    P scale = free_parameter("k", 2.0);
    // The kernel parameters are numbered in order of first use: the point is 0, the limits are 1
    // and 2, and k, met when g is written, is 3. That makes four in all.
    R a = convolution<in::convol_f_p_p_p_h<15>>(of_parameter(t), scale * t, t, x, 0.0, 1.0, tolerances(1e-6, 1e-6, 0));
    context_t context;
    EXPECT_EQ(emitted_node<in::convol_f_p_p_p_h<15>>(a, context), "_acc__tau_0");
    EXPECT_EQ(context.body(), single_rule_text(15, "_tau_0", "(float)params[0]", "(float)params[1]", "(float)params[2]",
                                               "_tau_0", "((float)params[3] * (_cv_x__tau_0 - _tau_0))"));
    EXPECT_EQ(context.parameters().size(), 4u);
    // Compares the pointers, not the values: the context must hold the caller's own parameter
    // object for the point.
    EXPECT_EQ(context.parameters()[0].getp(), x.getp());

    R b = convolution<in::convol_f_p_p_f_h<7>>(of_parameter(t), t, t, x, -0.5, 1.5, tolerances(1e-6, 1e-6, 0));
    // The expected limit text is produced by emitting equal constants in a scratch context, so the
    // test does not depend on how a constant is spelt.
    context_t limits;
    const std::string lower = emitted(constant(-0.5), limits), upper = emitted(constant(1.5), limits);
    context_t second;
    emitted_node<in::convol_f_p_p_f_h<7>>(b, second);
    EXPECT_EQ(second.body(),
              single_rule_text(7, "_tau_0", "(float)params[0]", lower, upper, "_tau_0", "(_cv_x__tau_0 - _tau_0)"));

    // An inner convolution in f: its block stands inside the outer loop, with its own names.
    const variable_t v("t"), y("y");
    // The inner point y is also the outer integration variable. While the outer node writes f, y
    // therefore reads as the outer sample _tau_0.
    R inner = convolution<in::convol_f_f_v_f_h<7>>(identity(v), identity(v), v, y, 0.0, 1.0, tolerances(1e-6, 1e-6, 0));
    R outer = convolution<in::convol_f_f_v_f_h<7>>(inner, constant(1.0), y, quantity<variable_t>(0.0), 0.0, 1.0,
                                                   tolerances(1e-6, 1e-6, 0));
    context_t nested;
    // The point was created inside the call above, so it has to be fetched from the node before it
    // can be mapped.
    const variable_t outer_x = node_of<in::convol_f_f_v_f_h<7>>(outer).point();
    nested.map_variable(outer_x, 0);
    EXPECT_EQ(emitted_node<in::convol_f_f_v_f_h<7>>(outer, nested), "_acc__tau_0");
    // The outer node takes its name first, which leaves _tau_1 for the inner one. The inner block
    // goes in as the outer loop's statements, and its result _acc__tau_1 becomes the text of f.
    const std::string inner_text =
        single_rule_text(7, "_tau_1", "_tau_0", emitted(constant(0.0), limits), emitted(constant(1.0), limits),
                         "_tau_1", "(_cv_x__tau_1 - _tau_1)");
    EXPECT_EQ(nested.body(),
              single_rule_text(7, "_tau_0", "var_0", emitted(constant(0.0), limits), emitted(constant(1.0), limits),
                               "_acc__tau_1", emitted(constant(1.0), limits), inner_text));
}

// Any other maxiter: the adaptive loop over the ordered limits with a stack of min(maxiter, 16),
// f and g written once for each of its three rule applications, and the sign of the limits.
TEST_F(convol_gpu_test, the_adaptive_form) {
    // 16 and 17 lie on the two sides of the stack's cap, and 1 is the smallest adaptive case. 0 is
    // left out because it selects the single-rule form.
    for (const auto& [maxiter, stack] :
         std::vector<std::pair<int, std::string>>{{1, "1"}, {16, "16"}, {17, "16"}, {1000, "16"}}) {
        const variable_t t("t"), x("x");
        R h = convolution<in::convol_f_f_v_p_h<21>>(identity(t), identity(t), t, x, 0.0, 1.0,
                                                    tolerances(1e-6, 1e-5, maxiter));
        context_t context;
        context.map_variable(x, 0);
        EXPECT_EQ(emitted_node<in::convol_f_f_v_p_h<21>>(h, context), "_res__tau_0");
        const std::string body = context.body();
        // The head and the tail are compared exactly and the lines between them by search, so
        // other lines of the loop can change without breaking the test. Unlike the single-rule
        // form, the limits are not swapped in place: _lo and _hi keep the caller's order, and
        // ordered copies are made with fminf and fmaxf.
        const std::string head =
            "        float _cv_x__tau_0 = var_0;\n"
            "        float _lo__tau_0 = (float)params[0];\n"
            "        float _hi__tau_0 = (float)params[1];\n"
            "        float _sg__tau_0 = _hi__tau_0 < _lo__tau_0 ? -1.0f : 1.0f;\n"
            "        float _stka__tau_0[" +
            stack + "]";
        EXPECT_EQ(body.substr(0, head.size()), head) << maxiter;
        EXPECT_NE(body.find("float _ll__tau_0 = fminf(_lo__tau_0, _hi__tau_0);\n"), std::string::npos);
        EXPECT_NE(body.find("float _hl__tau_0 = fmaxf(_lo__tau_0, _hi__tau_0);\n"), std::string::npos);
        const std::string tail = "        _res__tau_0 *= _sg__tau_0;\n";
        EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
        std::size_t products = 0;
        // Each search restarts one character after the last match; from the same position it would
        // find that match again without end.
        for (std::size_t at = body.find("(_tau_0) * ((_cv_x__tau_0 - _tau_0))"); at != std::string::npos;
             at = body.find("(_tau_0) * ((_cv_x__tau_0 - _tau_0))", at + 1))
            ++products;
        EXPECT_EQ(products, 3u);
        EXPECT_EQ(context.gk_rules(), std::set<int>{21});
    }
}

// The whole-line and the complex kinds refuse, and write nothing.
TEST_F(convol_gpu_test, whole_line_and_complex_kinds_refuse) {
    const std::string whole_line =
        "GPU JIT: ulv.convolution() with infinite limits is not supported on GPU. Use ulv.convolution() with finite "
        "limits and maxiter=0 instead.";
    const std::string complex_kind = "GPU JIT does not support complex convolution integration handlers";
    // Returns the error's text, or "no refusal" when the emission succeeds, so a missing exception
    // shows up as a string mismatch. The parameter is auto because real and complex handles both
    // pass through here.
    const auto refusal = [](auto h) {
        context_t context;
        std::ostringstream out;
        try {
            h.getp()->emit_gpu_code(out, context);
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(context.body(), "");
            // An empty rule set means the refusal comes before the node has asked for its tables.
            EXPECT_TRUE(context.gk_rules().empty());
            return std::string(error.what());
        }
        return std::string("no refusal");
    };
    const variable_t t("t");
    const P pt = argument<P>();
    for_each_rule([&]<std::size_t N>() {
        // The two zeros are placeholders: the fixture drops a and b for whole-line classes.
        EXPECT_EQ(refusal(convolution<in::convol_inf_f_f_v_h<N>>(identity(t), identity(t), t, quantity<variable_t>(0.0),
                                                                 0, 0, tolerances(1e-6, 1e-6, 0))),
                  whole_line);
        EXPECT_EQ(refusal(convolution<in::convol_inf_f_p_p_h<N>>(of_parameter(pt), pt, pt, quantity<P>(0.0), 0, 0,
                                                                 tolerances(1e-6, 1e-6, 0))),
                  whole_line);
    });
    const C c = constant(complex(1.0, 0.0)) * identity(t);
    // This node is both whole-line and complex, and the whole-line message is the one expected.
    EXPECT_EQ(refusal(convolution<in::convol_inf_cf_cf_v_h>(c, c, t, quantity<variable_t>(0.0), 0, 0,
                                                            tolerances(1e-6, 1e-6, 0))),
              whole_line);
    EXPECT_EQ(refusal(convolution<in::convol_cf_cf_v_p_h>(c, c, t, quantity<variable_t>(0.0), 0.0, 1.0,
                                                          tolerances(1e-6, 1e-6, 0))),
              complex_kind);
}

// A point that is neither bound nor a kernel argument: nothing written, nothing bound.
TEST_F(convol_gpu_test, a_point_out_of_the_kernel_scope) {
    const variable_t t("t"), x("x");
    R h = convolution<in::convol_f_f_v_p_h<7>>(identity(t), identity(t), t, x, 0.0, 1.0, tolerances(1e-6, 1e-6, 0));
    // x is deliberately left unmapped here.
    context_t context;
    std::ostringstream out;
    try {
        h.getp()->emit_gpu_code(out, context);
        ADD_FAILURE() << "no error";
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_EQ(std::string(error.what()), "GPU codegen: variable not in kernel scope");
    }
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(context.body(), "");
    EXPECT_FALSE(context.has_bindings());
    // The rule is recorded before the point's text is looked up, so it stays in the set although
    // the emission fails. This differs from the refusals above, which leave the set empty.
    EXPECT_EQ(context.gk_rules(), std::set<int>{7});
}

// The carriers' bindings are those they had before, after a success and after a failure, and a
// failure leaves no statement stream of the node's on the stack.
TEST_F(convol_gpu_test, bindings_and_streams_are_restored_on_every_way_out) {
    const variable_t t("t"), x("x");
    // A whole-line node refuses to emit. As a factor of f it makes the enclosing node fail partway
    // through, while that node is writing its operands.
    R inner = convolution<in::convol_inf_f_f_v_h<15>>(identity(t), identity(t), t, quantity<variable_t>(0.0), 0, 0,
                                                      tolerances(1e-6, 1e-6, 0));
    // 0 takes the single-rule path and 5 the adaptive one, as each has its own way out.
    for (const int maxiter : {0, 5}) {
        R good = convolution<in::convol_f_f_v_p_h<15>>(identity(t), identity(t), t, x, 0.0, 1.0,
                                                       tolerances(1e-6, 1e-6, maxiter));
        R bad = convolution<in::convol_f_f_v_p_h<15>>(identity(t) * inner, identity(t), t, x, 0.0, 1.0,
                                                      tolerances(1e-6, 1e-6, maxiter));
        for (R* h : {&good, &bad}) {
            context_t context;
            context.map_variable(x, 0);
            const auto& node = node_of<in::convol_f_f_v_p_h<15>>(*h);
            // A name bound beforehand tells restoring from mere clearing: tau must come back as
            // "outer", while X_internal, which had no binding, must end with none.
            context.bind_name(node.tau().identity(), "outer");
            std::ostringstream out;
            if (h == &bad)
                EXPECT_THROW(h->getp()->emit_gpu_code(out, context), ulvane::ulvane_exc);
            else
                h->getp()->emit_gpu_code(out, context);
            EXPECT_EQ(context.binding(node.tau().identity()).value_or(""), "outer");
            EXPECT_FALSE(context.binding(node.x_internal().identity()));
            EXPECT_EQ(context.statement_depth(), 0u);
        }
    }
}

// Kernels of f = exp(-t^2), g = exp(-2 s^2) over [a, b] at x, one per case: the single rule for
// every rule size, and reversed limits in both forms. The host program's values agree with the
// node's evaluation to float precision.
TEST_F(convol_gpu_test, the_compiled_text_agrees_with_the_node) {
    if (!host_program::compiler_available()) GTEST_SKIP() << "no host compiler";
    struct case_t {
        std::string kernel;
        double x, expected;
    };
    std::vector<case_t> cases;
    const auto add = [&](auto h, double x_value, const variable_t& x) {
        // The point is set before the node is evaluated below, and the same value is later passed
        // to the compiled kernel as var_0. The expected value is stored at once because the cases
        // share x and the next one overwrites it.
        x.set_value(x_value);
        context_t context;
        context.map_variable(x, 0);
        std::ostringstream out;
        h.getp()->emit_gpu_code(out, context);
        std::string params;
        // Values are listed in the context's order, which is the order of the params indices in
        // the text. The closing 0.0f follows the last comma and keeps the array non-empty for a
        // kernel without parameters.
        for (const P& p : context.parameters()) params += c_float(p.getp()->get_value()) + ", ";
        // The number equals the case's index in the vector, which is how the generated main names
        // the kernels.
        const std::string name = "kernel_" + std::to_string(cases.size());
        cases.push_back({"static float " + name + "(float var_0) {\n        const float params[] = {" + params +
                             "0.0f};\n" + context.body() + "        return " + out.str() + ";\n}\n",
                         x_value, value_of(h)});
    };
    const variable_t t("t"), x("x");
    const R f = gaussian_of<R>(t), g = gaussian_of<R>(t, 2.0);
    for_each_rule([&]<std::size_t N>() {
        add(convolution<in::convol_f_f_v_p_h<N>>(f, g, t, x, -1.0, 2.0, tolerances(1e-6, 1e-6, 0)), 0.7, x);
        add(convolution<in::convol_f_f_v_f_h<N>>(f, g, t, x, -1.0, 2.0, tolerances(1e-6, 1e-6, 0)), -0.3, x);
    });
    // Limits from 2 down to -1, once in the single-rule form and once in the adaptive one with
    // maxiter 50.
    add(convolution<in::convol_f_f_v_p_h<15>>(f, g, t, x, 2.0, -1.0, tolerances(1e-6, 1e-6, 0)), 0.7, x);
    add(convolution<in::convol_f_f_v_p_h<21>>(f, g, t, x, 2.0, -1.0, tolerances(1e-7, 1e-6, 50)), 0.7, x);
    // The integrand is positive, so reversed limits must give a negative value. Checking this on
    // the node first ensures the comparison below really tests the sign.
    ASSERT_LT(cases.back().expected, 0.0);

    // The tables come before the kernels, which index them by name.
    std::string program = "#include <math.h>\n#include <stdio.h>\n" + all_tables();
    for (const case_t& c : cases) program += c.kernel;
    program += "int main(void) {\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        program += "    printf(\"%.9e\\n\", (double)kernel_" + std::to_string(i) + "(" + c_float(cases[i].x) + "));\n";
    program += "    return 0;\n}\n";
    const auto run = host_program::build_and_run({{"kernels.cpp", program}}, "kernels.cpp", "-std=c++17 -O1");
    ASSERT_TRUE(run.ran) << run.output;
    std::istringstream values(run.output);
    // main prints one line per case in vector order, so the values are read back in the same
    // order. A short output stops the test at the first missing value.
    for (const case_t& c : cases) {
        double value = 0.0;
        ASSERT_TRUE(values >> value);
        // The tolerance is relative, about 84 times float's epsilon of 1.19e-7, which leaves room
        // for rounding across the sums.
        EXPECT_NEAR(value, c.expected, 1e-5 * std::fabs(c.expected)) << c.kernel;
    }
}

}  // namespace
