// The GPU text of the real adaptive Gauss-Kronrod integrals: the fixed form line by line, the
// choice of form and stack size, names of nested and sibling integrals, the binding and stack
// after success and failure, and the texts run on the host against the double-precision nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/functor/test_functors.h"
#include "core/integration/agk_gpu_host.h"
#include "core/integration/integral_fixture.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"

namespace {

using namespace integral_fixture;

std::string stack_declaration(const std::string& tau, int size) {
    const std::string m = "[" + std::to_string(size) + "]";
    return "        float _stka_" + tau + m + ", _stkb_" + tau + m + ", _stkr_" + tau + m + ", _stke_" + tau + m +
           ";\n";
}

// The worked example: x from a to b with the 15-point rule, maxiter 0, into a fresh context. The
// abscissa line clamps into the interval between the limits in either order.
TEST(agk_gpu_text, the_fixed_form_is_written_line_by_line) {
    const variable_t x("x");
    const P a = free_parameter("a", 0.0), b = free_parameter("b", 1.0);
    R f = integral<in::agk_f_v_limp_h<15>>(identity(x), x, a, b, tolerances(1e-10, 1e-10, 0));
    fn::gpu_codegen_context_t context;
    EXPECT_EQ(emitted(f, context), "_acc__tau_0");
    EXPECT_EQ(context.body(),
              "        float _ll__tau_0 = (float)params[0];\n"
              "        float _hl__tau_0 = (float)params[1];\n"
              "        float _ctr__tau_0 = (_ll__tau_0 + _hl__tau_0) * 0.5f;\n"
              "        float _hw__tau_0 = (_hl__tau_0 - _ll__tau_0) * 0.5f;\n"
              "        float _acc__tau_0 = 0.0f;\n"
              "        for (int _j__tau_0 = 0; _j__tau_0 < 15; ++_j__tau_0) {\n"
              "            float _tau_0 = fmaxf(fminf(_ll__tau_0, _hl__tau_0), fminf(fmaxf(_ll__tau_0, _hl__tau_0), "
              "_ctr__tau_0 + _hw__tau_0 * gk15_xgk_full[_j__tau_0]));\n"
              "            _acc__tau_0 += gk15_wgk_full[_j__tau_0] * (_tau_0);\n"
              "        }\n"
              "        _acc__tau_0 *= _hw__tau_0;\n");
    EXPECT_EQ(context.gk_rules(), (std::set<int>{15}));
    EXPECT_EQ(context.make_tau_name(), "_tau_1");
    ASSERT_EQ(context.parameters().size(), 2u);
    EXPECT_EQ(context.parameters()[0].get_hash_int(), a.get_hash_int());
    const auto& node = dynamic_cast<const in::agk_f_v_limp_h<15>&>(*f.getp());
    EXPECT_FALSE(context.binding(node.quantity().identity()).has_value());
}

// maxiter selects the form and caps the stack; a negative one, which the driver takes for its
// whole capacity, gives the full stack of 16. Every rule size enters the name and the loop.
TEST(agk_gpu_text, maxiter_chooses_the_form_and_the_stack_size) {
    const variable_t x("x");
    for (const auto& [maxiter, stack] :
         std::vector<std::pair<int, int>>{{1, 1}, {16, 16}, {17, 16}, {1000, 16}, {-3, 16}, {5000, 16}}) {
        R f = integral<in::agk_f_v_limp_h<21>>(identity(x), x, P::make_from_value(0.0), P::make_from_value(1.0),
                                               tolerances(1e-5, 1e-3, maxiter));
        fn::gpu_codegen_context_t context;
        EXPECT_EQ(emitted(f, context), "_res__tau_0") << maxiter;
        const std::string body = context.body();
        EXPECT_NE(body.find(stack_declaration("_tau_0", stack)), std::string::npos) << maxiter;
        EXPECT_NE(body.find("fmaxf(1.00000e-05f, 0.00100000f * fabsf(_r0__tau_0))"), std::string::npos) << maxiter;
        EXPECT_EQ(body.find("_acc__tau_0"), std::string::npos) << maxiter;
        EXPECT_EQ(context.gk_rules(), (std::set<int>{21})) << maxiter;
    }
    fn::gpu_codegen_context_t scratch;
    const std::string two = emitted(constant(2.0), scratch);
    for_each_rule([&]<std::size_t N>() {
        R f = integral<in::agk_f_p_limf_h<N>>(constant(2.0), free_parameter("p", 0.0), constant(0.0), constant(1.0),
                                              tolerances(1e-4, 1e-3, 0));
        fn::gpu_codegen_context_t context;
        emitted(f, context);
        const std::string n = std::to_string(N);
        EXPECT_NE(context.body().find("_j__tau_0 < " + n + "; ++_j__tau_0) {\n"), std::string::npos) << N;
        EXPECT_NE(context.body().find("gk" + n + "_xgk_full[_j__tau_0]"), std::string::npos) << N;
        EXPECT_NE(context.body().find("gk" + n + "_wgk_full[_j__tau_0] * (" + two + ");\n"), std::string::npos) << N;
        EXPECT_EQ(context.gk_rules(), (std::set<int>{static_cast<int>(N)})) << N;
    });
}

// The fixed form reads no tolerance; the adaptive form reads both as doubles.
TEST(agk_gpu_text, the_fixed_form_reads_no_tolerance) {
    const variable_t x("x");
    const setting_t wrong = setting_t::make_bound_int("epsabs", 0, 0, 1, "", false);
    const settings_t s = tolerances(1e-4, 1e-3, 0);
    R fixed = integral<in::agk_f_v_limp_h<7>>(identity(x), x, P::make_from_value(0.0), P::make_from_value(1.0),
                                              {wrong, s.epsrel, s.maxiter});
    fn::gpu_codegen_context_t context;
    EXPECT_EQ(emitted(fixed, context), "_acc__tau_0");
    R adaptive = integral<in::agk_f_v_limp_h<7>>(identity(x), x, P::make_from_value(0.0), P::make_from_value(1.0),
                                                 {wrong, s.epsrel, tolerances(0, 0, 5).maxiter});
    EXPECT_THROW(emitted(adaptive, context), std::bad_variant_access);
    EXPECT_EQ(context.statement_depth(), 0u);
}

// Sibling integrals take their own names and record their rule once; an inner integral of the
// integrand writes its lines inside the outer loop and its name inside the outer sum.
TEST(agk_gpu_text, nested_and_sibling_integrals_take_names_of_their_own) {
    const variable_t x("x"), y("y");
    R inner = integral<in::agk_f_v_limp_h<15>>(identity(y) * identity(x), y, P::make_from_value(0.0),
                                               P::make_from_value(1.0), tolerances(1e-6, 1e-6, 0));
    R outer = integral<in::agk_f_v_limp_h<15>>(inner, x, P::make_from_value(0.0), P::make_from_value(2.0),
                                               tolerances(1e-6, 1e-6, 0));
    fn::gpu_codegen_context_t context;
    EXPECT_EQ(emitted(outer, context), "_acc__tau_0");
    const std::string body = context.body();
    const auto outer_abscissa = body.find("            float _tau_0 = ");
    const auto inner_first = body.find("        float _ll__tau_1 = ");
    const auto outer_sum = body.find("            _acc__tau_0 += gk15_wgk_full[_j__tau_0] * (_acc__tau_1);\n");
    ASSERT_NE(outer_sum, std::string::npos) << body;
    EXPECT_LT(outer_abscissa, inner_first);
    EXPECT_LT(inner_first, outer_sum);
    EXPECT_NE(body.find("_acc__tau_1 += gk15_wgk_full[_j__tau_1] * ((_tau_1 * _tau_0));\n"), std::string::npos) << body;
    EXPECT_EQ(context.gk_rules(), (std::set<int>{15}));

    std::ostringstream sum;
    outer.getp()->emit_gpu_code(sum, context);
    EXPECT_EQ(sum.str(), "_acc__tau_2");
    EXPECT_EQ(context.gk_rules(), (std::set<int>{15}));
}

// The binding that an enclosing integral over the same quantity made is in force again after
// the inner one, also when the integrand cannot be written; no pushed stream stays behind.
TEST(agk_gpu_text, the_quantity_binding_and_the_stack_are_restored_on_every_way_out) {
    const variable_t x("x");
    for (const int maxiter : {0, 8}) {
        R f = integral<in::agk_f_v_limp_h<15>>(identity(x), x, P::make_from_value(0.0), P::make_from_value(1.0),
                                               tolerances(1e-6, 1e-6, maxiter));
        R refused = integral<in::agk_f_v_limp_h<15>>(test_functors::probe(x), x, P::make_from_value(0.0),
                                                     P::make_from_value(1.0), tolerances(1e-6, 1e-6, maxiter));
        for (const R* h : {&f, &refused}) {
            const auto& node = dynamic_cast<const in::agk_f_v_limp_h<15>&>(*h->getp());
            fn::gpu_codegen_context_t context;
            context.bind_name(node.quantity().identity(), "_outer");
            if (h == &f) {
                emitted(*h, context);
                EXPECT_NE(context.body().find("float _tau_0 = "), std::string::npos);
            } else {
                try {
                    emitted(*h, context);
                    ADD_FAILURE() << "emitted";
                } catch (const ulvane::ulvane_exc& error) {
                    EXPECT_TRUE(std::string(error.what())
                                    .ends_with("GPU JIT: this functor type does not support CUDA codegen yet"))
                        << error.what();
                }
            }
            EXPECT_EQ(context.binding(node.quantity().identity()), std::optional<std::string>("_outer")) << maxiter;
            EXPECT_EQ(context.statement_depth(), 0u) << maxiter;
        }
    }
    C complex_integral =
        integral<in::agk_cf_v_limp_h>(constant(complex(1.0, 1.0)) * identity(x), x, P::make_from_value(0.0),
                                      P::make_from_value(1.0), tolerances(1e-6, 1e-6, 0));
    agk_gpu_host::expect_gpu_refusal(complex_integral, "GPU JIT does not support complex AGK integration handlers");
}

using agk_gpu_run_test = agk_gpu_host::host_run_test;

// Float against double: a few units of 1e-6 of the integral of |f| (the adaptive texts stop at
// their float tolerance 1e-6).
void expect_float_close(double gpu, double cpu, double scale, const std::string& what) {
    EXPECT_NEAR(gpu, cpu, 4e-6 * scale) << what;
}

// Over a variable and over a parameter, with parameter and functor limits, in both forms and
// both orders of the limits; a functor limit reads the kernel argument var_0.
TEST_F(agk_gpu_run_test, the_texts_agree_with_the_nodes_to_float_precision) {
    const variable_t x("x"), y("y");
    P a = free_parameter("a", 0.0), b = free_parameter("b", 2.5);
    P p = free_parameter("p", 0.0);
    const R gauss = exp(constant(-1.0) * identity(x) * identity(x) * identity(y)) * (identity(x) + constant(1.0));
    const R gauss_p = exp(constant(-1.0) * of_parameter(p) * of_parameter(p)) * (of_parameter(p) + constant(1.0));
    struct row {
        R node;
        std::string what;
    };
    std::vector<row> rows;
    for (const int maxiter : {0, 16}) {
        const settings_t s = tolerances(1e-7, 1e-6, maxiter);
        const std::string form = maxiter == 0 ? "fixed " : "adaptive ";
        rows.push_back({integral<in::agk_f_v_limp_h<15>>(gauss, x, a, b, s), form + "over x, parameter limits"});
        rows.push_back({integral<in::agk_f_v_limf_h<21>>(gauss, x, constant(1.0), identity(y), s),
                        form + "over x, functor limits"});
        rows.push_back({integral<in::agk_f_p_limp_h<7>>(gauss_p, p, a, b, s), form + "over p, parameter limits"});
    }
    agk_gpu_host::host_kernels program;
    std::vector<double> expected, scale;
    std::vector<std::string> labels;
    for (row& r : rows) {
        fn::gpu_codegen_context_t context;
        context.map_variable(y, 0);
        const int kernel = program.add(context, emitted(r.node, context));
        // Parameter limits reversed in the second and third call, functor limits in the third.
        for (const auto& [lo, hi, yv] :
             std::vector<std::tuple<double, double, double>>{{0.0, 2.5, 2.0}, {2.5, 0.0, 2.0}, {2.5, 0.0, 0.25}}) {
            a.getp()->set_raw_value(lo, true);
            b.getp()->set_raw_value(hi, true);
            y.set_value(yv);
            program.call(kernel, context, yv);
            expected.push_back(r.node.getp()->evaluate());
            scale.push_back(std::max(1.0, std::fabs(expected.back())));
            labels.push_back(r.what + ", limits " + std::to_string(lo) + " " + std::to_string(hi) + ", y " +
                             std::to_string(yv));
        }
    }
    std::string log;
    const auto results = program.run(log);
    ASSERT_EQ(results.size(), expected.size()) << log;
    for (std::size_t i = 0; i < results.size(); ++i) expect_float_close(results[i], expected[i], scale[i], labels[i]);
    // The reversed limits negate: a > b is the integral from b to a with the sign changed.
    EXPECT_LT(results[1], 0.0);
    EXPECT_NEAR(results[1], -results[0], 4e-6 * scale[0]);
}

}  // namespace
