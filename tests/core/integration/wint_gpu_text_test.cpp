// The GPU text of the real weighted integrals: the product lines of both forms, the order of the
// integrand's and the weight's statements, the carrier's binding, the complex refusal, and the
// texts run on the host against the double-precision nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/integration/agk_gpu_host.h"
#include "core/integration/wint_fixture.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"

namespace {

using namespace wint_fixture;

// Counts matches that don't overlap: each search resumes behind the end of the last match, so "aa"
// is found once in "aaa". The piece must not be empty, because the search moves on by its length
// and would stand still at the first match.
std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

// Builds the expected text of the fixed form from the limits down to the abscissa's line and
// leaves the loop's brace open; the caller appends the sum's line, the closing brace and the
// scaling by the half-width. n serves both as the loop's bound and inside the table names, so "15"
// gives gk15_xgk_full. The nested fminf and fmaxf hold the abscissa between the limits whichever
// of the two is the larger, so rounding in the float sum can't carry it outside.
std::string fixed_lines(const std::string& n, const std::string& lower, const std::string& upper) {
    return "        float _ll__tau_0 = " + lower + ";\n        float _hl__tau_0 = " + upper +
           ";\n"
           "        float _ctr__tau_0 = (_ll__tau_0 + _hl__tau_0) * 0.5f;\n"
           "        float _hw__tau_0 = (_hl__tau_0 - _ll__tau_0) * 0.5f;\n"
           "        float _acc__tau_0 = 0.0f;\n"
           "        for (int _j__tau_0 = 0; _j__tau_0 < " +
           n +
           "; ++_j__tau_0) {\n"
           "            float _tau_0 = fmaxf(fminf(_ll__tau_0, _hl__tau_0), fminf(fmaxf(_ll__tau_0, _hl__tau_0), "
           "_ctr__tau_0 + _hw__tau_0 * gk" +
           n + "_xgk_full[_j__tau_0]));\n";
}

// The integrand is the carrier, the weight a free parameter, the limits two free parameters.
TEST(wint_gpu_text, the_fixed_form_writes_the_product_in_its_sum) {
    // The starting values play no part in the text, which refers to parameters by their index. p
    // is the quantity integrated over, so the carrier stands in for it in the integrand and it
    // takes no index of its own.
    P p = free_parameter("p", 0.0), q = free_parameter("q", 2.0);
    const P a = free_parameter("a", 0.0), b = free_parameter("b", 1.0);
    // The last argument of tolerances is maxiter, and 0 selects the fixed form: one rule
    // application with no error estimate in the text.
    R f = weighted<in::wint_f_p_limp_h<15>>(of_parameter(p), of_parameter(q), p, a, b, tolerances(1e-6, 1e-6, 0));
    fn::gpu_codegen_context_t context;
    EXPECT_EQ(emitted(f, context), "_acc__tau_0");
    EXPECT_EQ(context.body(),
              fixed_lines("15", "(float)params[0]", "(float)params[1]") +
                  "            _acc__tau_0 += gk15_wgk_full[_j__tau_0] * (_tau_0) * ((float)params[2]);\n"
                  "        }\n"
                  "        _acc__tau_0 *= _hw__tau_0;\n");
    // The limits are written ahead of the product, so a and b take the indices 0 and 1, and the
    // weight's q comes third. A fourth entry would mean that p or the carrier had been taken for a
    // kernel parameter.
    ASSERT_EQ(context.parameters().size(), 3u);
    EXPECT_EQ(context.parameters()[2].get_hash_int(), q.get_hash_int());
    EXPECT_EQ(context.gk_rules(), (std::set<int>{15}));
    const auto& node = node_of<in::wint_f_p_limp_h<15>>(f);
    // The carrier is bound to the abscissa's name just while the product is written; once the
    // emission is over the context has to be free of it.
    EXPECT_FALSE(context.binding(node.carrier().getp()).has_value());

    // Over a variable the carrier's value cell is bound; a weight of 1 keeps its brackets.
    const variable_t x("x");
    // A context apart from the tested one supplies the text of the constants, so the expectations
    // below don't depend on how a float literal is spelled, and emitting them adds nothing to the
    // body under test.
    fn::gpu_codegen_context_t scratch;
    const std::string one = emitted(constant(1.0), scratch);
    R g = weighted<in::wint_f_v_limf_h<7>>(identity(x), constant(1.0), x, constant(0.0), constant(1.0),
                                           tolerances(1e-6, 1e-6, 0));
    fn::gpu_codegen_context_t other;
    EXPECT_EQ(emitted(g, other), "_acc__tau_0");
    // The text of the constant 1 appears twice here, as the upper limit and as the weight. The
    // weight isn't simplified away: the product is still written as (_tau_0) * (1's text).
    EXPECT_EQ(other.body(), fixed_lines("7", emitted(constant(0.0), scratch), one) +
                                "            _acc__tau_0 += gk7_wgk_full[_j__tau_0] * (_tau_0) * (" + one +
                                ");\n"
                                "        }\n"
                                "        _acc__tau_0 *= _hw__tau_0;\n");
    EXPECT_EQ(other.gk_rules(), (std::set<int>{7}));
}

// maxiter 4: the loop writer samples the product three times; the stack holds 4 intervals.
TEST(wint_gpu_text, the_adaptive_form_samples_the_product_in_each_block) {
    P p = free_parameter("p", 0.0), q = free_parameter("q", 2.0);
    // The stack's size is maxiter up to a cap of 16: 4 gives 4 and 1 gives 1, while 17 and 1000
    // both give 16.
    for (const auto& [maxiter, stack] :
         std::vector<std::pair<int, int>>{{4, 4}, {1, 1}, {16, 16}, {17, 16}, {1000, 16}}) {
        R f = weighted<in::wint_f_p_limp_h<15>>(of_parameter(p), of_parameter(q), p, free_parameter("a", 0.0),
                                                free_parameter("b", 1.0), tolerances(1e-6, 1e-6, maxiter));
        fn::gpu_codegen_context_t context;
        EXPECT_EQ(emitted(f, context), "_res__tau_0");
        const std::string body = context.body();
        // The count is the same for each maxiter in the table, 1 included, since the number of
        // places in the text that sample the product doesn't depend on how often the loop runs.
        EXPECT_EQ(occurrences(body, "            float _fv__tau_0 = (_tau_0) * ((float)params[2]);\n"), 3u) << maxiter;
        EXPECT_NE(body.find("float _stka__tau_0[" + std::to_string(stack) + "]"), std::string::npos) << maxiter;
        EXPECT_EQ(context.gk_rules(), (std::set<int>{15}));
    }
    // A loaded maxiter outside [0, 1000]: the driver takes both for its whole capacity.
    for (const int maxiter : {-3, 5000}) {
        // The node is built with a valid maxiter of 4 first, because it keeps bounded copies of
        // the settings it is given; the out-of-range value can be put in just afterwards, through
        // a setting with the wider bounds -10 to 10000.
        R f = weighted<in::wint_f_p_limp_h<15>>(of_parameter(p), of_parameter(q), p, free_parameter("a", 0.0),
                                                free_parameter("b", 1.0), tolerances(1e-6, 1e-6, 4));
        replace_setting(f, "maxiter", setting_t::make_bound_int("maxiter", maxiter, -10, 10000, "", false));
        fn::gpu_codegen_context_t context;
        EXPECT_EQ(emitted(f, context), "_res__tau_0");
        // The size 16 for -3 shows that a negative value isn't simply passed through the cap,
        // which would give an array of negative length.
        EXPECT_NE(context.body().find("float _stka__tau_0[16]"), std::string::npos) << maxiter;
    }
}

// The integrand's statements come before the weight's; in the adaptive form in every block,
// each block with names of its own. An inner weighted integral takes the next name.
TEST(wint_gpu_text, the_integrand_writes_its_statements_before_the_weight) {
    // The inner integral of y x over y in [0, 1] depends on the outer variable x, so its text has
    // to refer to the outer abscissa. The lambda builds a new node at each call, which makes the
    // integrand and the weight two separate integrals with separate names.
    const variable_t x("x"), y("y");
    const auto inner = [&] {
        return weighted<in::wint_f_v_limp_h<7>>(identity(y), identity(x), y, P::make_from_value(0.0),
                                                P::make_from_value(1.0), tolerances(1e-6, 1e-6, 0));
    };
    R fixed = weighted<in::wint_f_v_limp_h<15>>(inner(), inner(), x, P::make_from_value(0.0), P::make_from_value(2.0),
                                                tolerances(1e-6, 1e-6, 0));
    fn::gpu_codegen_context_t context;
    emitted(fixed, context);
    const std::string body = context.body();
    // The outer integral takes _tau_0, the integrand's inner one _tau_1 and the weight's _tau_2. A
    // piece that isn't found gives npos, the largest position, so with the sum known to be present
    // the chain of strict comparisons below also proves that the other three are there.
    const auto abscissa = body.find("            float _tau_0 = ");
    const auto integrand = body.find("        float _ll__tau_1 = ");
    const auto weight = body.find("        float _ll__tau_2 = ");
    const auto sum =
        body.find("            _acc__tau_0 += gk15_wgk_full[_j__tau_0] * (_acc__tau_1) * (_acc__tau_2);\n");
    ASSERT_NE(sum, std::string::npos) << body;
    EXPECT_LT(abscissa, integrand);
    EXPECT_LT(integrand, weight);
    EXPECT_LT(weight, sum);
    // Inside the inner integral the weight x comes out as _tau_0, the abscissa of the enclosing
    // loop: the outer binding is still in force while the nested text is written.
    EXPECT_NE(body.find("_acc__tau_1 += gk7_wgk_full[_j__tau_1] * (_tau_1) * (_tau_0);\n"), std::string::npos);

    // The same nesting with maxiter 8, which selects the adaptive form and so repeats both inner
    // integrals in front of each sample of the product.
    R adaptive = weighted<in::wint_f_v_limp_h<15>>(inner(), inner(), x, P::make_from_value(0.0),
                                                   P::make_from_value(2.0), tolerances(1e-6, 1e-6, 8));
    fn::gpu_codegen_context_t second;
    emitted(adaptive, second);
    const std::string text = second.body();
    std::size_t previous = 0;
    for (const int block : {0, 1, 2}) {
        // Each block draws two new names, one for the integrand and one for the weight: block 0
        // has _tau_1 and _tau_2, block 1 has _tau_3 and _tau_4, block 2 has _tau_5 and _tau_6.
        // Reusing a name could declare the same float twice in one scope.
        const std::string f = "_tau_" + std::to_string(1 + 2 * block), w = "_tau_" + std::to_string(2 + 2 * block);
        const auto at_f = text.find("        float _ll_" + f + " = ");
        const auto at_w = text.find("        float _ll_" + w + " = ");
        const auto sample = text.find("            float _fv__tau_0 = (_acc_" + f + ") * (_acc_" + w + ");\n");
        ASSERT_NE(sample, std::string::npos) << block;
        // The integrand of a block must start behind the sample of the block before it, so the
        // blocks follow one another without interleaving.
        EXPECT_LT(previous, at_f);
        EXPECT_LT(at_f, at_w);
        EXPECT_LT(at_w, sample);
        previous = sample;
    }
}

// Two emissions draw two names and leave no binding; the complex kinds write nothing.
TEST(wint_gpu_text, emissions_leave_no_binding_and_complex_integrals_refuse) {
    const variable_t x("x");
    R f = weighted<in::wint_f_v_limp_h<21>>(identity(x), identity(x), x, P::make_from_value(0.0),
                                            P::make_from_value(1.0), tolerances(1e-6, 1e-6, 0));
    const auto& node = node_of<in::wint_f_v_limp_h<21>>(f);
    // One context takes both emissions. Its counter of names goes on from the first to the second,
    // which lets one kernel hold the same node twice without a clash.
    fn::gpu_codegen_context_t context;
    EXPECT_EQ(emitted(f, context), "_acc__tau_0");
    EXPECT_EQ(emitted(f, context), "_acc__tau_1");
    EXPECT_FALSE(context.binding(node.carrier().identity()).has_value());
    // With the binding gone the carrier is an ordinary variable that was never mapped to an index,
    // so asking for its index is an error and not a silent 0.
    EXPECT_THROW(context.get_variable_index(node.carrier()), ulvane::ulvane_exc);
    EXPECT_EQ(context.gk_rules(), (std::set<int>{21}));

    // Both complex kinds are tried, with limits that are parameters and limits that are functors,
    // and have to refuse with the same text.
    const C one = constant(complex(1.0));
    C g = weighted<in::wint_cf_v_limp_h>(one, one, x, P::make_from_value(0.0), P::make_from_value(1.0),
                                         tolerances(1e-6, 1e-6, 0));
    C h = weighted<in::wint_cf_v_limf_h>(one, one, x, constant(0.0), constant(1.0), tolerances(1e-6, 1e-6, 0));
    for (const C* c : {&g, &h})
        agk_gpu_host::expect_gpu_refusal(*c, "GPU JIT does not support complex weighted integration handlers");
}

using wint_gpu_run_test = agk_gpu_host::host_run_test;

// e^-t t^2 over parameter limits, and (t + y) e^-t over [0, y] (y = var_0) over a parameter, in
// both forms and both orders of the limits.
TEST_F(wint_gpu_run_test, the_texts_agree_with_the_nodes_to_float_precision) {
    const variable_t t("t"), y("y");
    P a = free_parameter("a", 0.0), b = free_parameter("b", 3.0), p = free_parameter("p", 0.0);
    std::vector<std::pair<R, std::string>> rows;
    // The rows come out as fixed over t, fixed over p, adaptive over t, adaptive over p. Each row
    // is run twice below, so row r owns the results 2r and 2r + 1.
    for (const int maxiter : {0, 16}) {
        const settings_t s = tolerances(1e-7, 1e-6, maxiter);
        const std::string form = maxiter == 0 ? "fixed" : "adaptive";
        rows.emplace_back(
            weighted<in::wint_f_v_limp_h<21>>(exp(constant(-1.0) * identity(t)), identity(t) * identity(t), t, a, b, s),
            form + " over t");
        rows.emplace_back(
            weighted<in::wint_f_p_limf_h<15>>(of_parameter(p) + identity(y), exp(constant(-1.0) * of_parameter(p)), p,
                                              constant(0.0), identity(y), s),
            form + " over p");
    }
    agk_gpu_host::host_kernels program;
    std::vector<double> expected;
    std::vector<std::string> labels;
    for (auto& [node, what] : rows) {
        // A new context for each row starts names and parameter indices afresh. y is mapped to
        // index 0 before the text is written, since the limit and the integrand over p refer to
        // it.
        fn::gpu_codegen_context_t context;
        context.map_variable(y, 0);
        const int kernel = program.add(context, emitted(node, context));
        // The first two numbers reverse the limits of the rows over t, the third those of the rows
        // over p: with y = -3 the range [0, y] runs downwards, so one label fits both.
        for (const auto& [lo, hi, yv] :
             std::vector<std::tuple<double, double, double>>{{0.0, 3.0, 3.0}, {3.0, 0.0, -3.0}}) {
            // The limits and y are set before the kernel call and the node's evaluation, so both
            // work at the same point, and the expected values are stored in the order of the
            // calls.
            a.getp()->set_raw_value(lo, true);
            b.getp()->set_raw_value(hi, true);
            y.set_value(yv);
            program.call(kernel, context, yv);
            expected.push_back(node.getp()->evaluate());
            labels.push_back(what + (lo > hi ? ", reversed" : ""));
        }
    }
    std::string log;
    const auto results = program.run(log);
    ASSERT_EQ(results.size(), expected.size()) << log;
    // The tolerance is absolute up to 1 and relative above. Over p with y = -3 the integral is 5
    // e^3 - 2, about 98.4, which allows a difference of about 3.9e-4.
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_NEAR(results[i], expected[i], 4e-6 * std::max(1.0, std::fabs(expected[i]))) << labels[i];
    // 2 - 17 e^-3 and its negation, as the adaptive node gives them.
    EXPECT_NEAR(results[4], 2.0 - 17.0 * std::exp(-3.0), 4e-6);
    // Results 4 and 5 belong to row 2, the adaptive form over t, first with the limits 0 and 3 and
    // then with 3 and 0; swapping the limits changes the sign alone.
    EXPECT_NEAR(results[5], -(2.0 - 17.0 * std::exp(-3.0)), 4e-6);
}

}  // namespace
