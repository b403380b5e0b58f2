// GPU text of the finite Filon nodes: the seven-sample sine block byte for byte, the cosine
// block's own lines, the members of every kind, the bindings and streams on every way out, and
// the text compiled on the host against the double-precision whole-interval rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/functor/gpu_rule_tables.h"
#include "core/functor/host_program.h"
#include "core/integration/filon_fixture.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/integration/filon_rule.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using namespace filon_fixture;
using context_t = fn::gpu_codegen_context_t;
using gpu_rule_tables::c_float;
using in::filon_kernel;

class filon_gpu_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
};

using sine7 = ULVANE_FILON_SIN_F_LIMP(7);
using cosine7 = ULVANE_FILON_COS_F_LIMP(7);

// The newline that ends a text adds no empty last line, so a block of 39 lines counts as 39.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The node's value and the context's body after one emission.
struct emission_t {
    std::string value, body;
};
template <class F>
emission_t emission(const F& f, context_t& context) {
    emission_t e;
    e.value = emitted(f, context);
    e.body = context.body();
    return e;
}

// The values 0, 1 and 2 do not show up as limits or omega in the text: parameters are read from
// params at run time, so one text serves whatever values they take later.
TEST_F(filon_gpu_test, the_seven_sample_sine_block_at_counter_zero) {
    const variable_t x("x");
    const P a = free_parameter("a", 0.0), b = free_parameter("b", 1.0), w = free_parameter("w", 2.0);
    R f = filon<sine7>(identity(x), x, a, b, w, filon_settings(1e-8));
    context_t context;
    const emission_t e = emission(f, context);
    EXPECT_EQ(e.value, "_res_fs__tau_0");
    // The block samples, weighs and sums. Seven samples make six steps of h, and theta is omega
    // times h. The weights al, be and ga come from a power series when 6 |theta| is at most 1,
    // because the closed forms divide nearly cancelling differences by theta^3. Two sums follow,
    // even samples with halved ends and odd samples, and the last assignment joins them with the
    // end term. For limits 0 and 1 and omega 2, h is 1/6 and theta 1/3, so 6 theta is 2 and the
    // closed forms run.
    const std::string expected =
        "        float _ll_fs__tau_0 = (float)params[0];\n"
        "        float _hl_fs__tau_0 = (float)params[1];\n"
        "        float _om_fs__tau_0 = (float)params[2];\n"
        "        float _res_fs__tau_0 = 0.0f;\n"
        "        if (_ll_fs__tau_0 != _hl_fs__tau_0) {\n"
        "        float _h_fs__tau_0 = (_hl_fs__tau_0 - _ll_fs__tau_0) / 6.0f;\n"
        "        float _px_fs__tau_0[7], _pf_fs__tau_0[7];\n"
        "        for (int _i_fs__tau_0 = 0; _i_fs__tau_0 < 7; ++_i_fs__tau_0) {\n"
        "            _px_fs__tau_0[_i_fs__tau_0] = _ll_fs__tau_0 + _i_fs__tau_0 * _h_fs__tau_0;\n"
        "            _pf_fs__tau_0[_i_fs__tau_0] = _px_fs__tau_0[_i_fs__tau_0];\n"
        "        }\n"
        "        float _th_fs__tau_0 = _om_fs__tau_0 * _h_fs__tau_0;\n"
        "        float _sint_fs__tau_0 = sinf(_th_fs__tau_0), _cost_fs__tau_0 = cosf(_th_fs__tau_0);\n"
        "        float _t2_fs__tau_0 = _th_fs__tau_0*_th_fs__tau_0;\n"
        "        float _t3_fs__tau_0 = _t2_fs__tau_0*_th_fs__tau_0;\n"
        "        float _t4_fs__tau_0 = _t2_fs__tau_0*_t2_fs__tau_0;\n"
        "        float _t5_fs__tau_0 = _t4_fs__tau_0*_th_fs__tau_0;\n"
        "        float _t6_fs__tau_0 = _t3_fs__tau_0*_t3_fs__tau_0;\n"
        "        float _t7_fs__tau_0 = _t6_fs__tau_0*_th_fs__tau_0;\n"
        "        float _t8_fs__tau_0 = _t4_fs__tau_0*_t4_fs__tau_0;\n"
        "        float _al_fs__tau_0, _be_fs__tau_0, _ga_fs__tau_0;\n"
        "        if (6.0f * fabsf(_th_fs__tau_0) <= 1.0f) {\n"
        "            _al_fs__tau_0 = 2.0f*_t3_fs__tau_0/45.0f - 2.0f*_t5_fs__tau_0/315.0f + "
        "2.0f*_t7_fs__tau_0/4725.0f;\n"
        "            _be_fs__tau_0 = 2.0f/3.0f + 2.0f*_t2_fs__tau_0/15.0f - 4.0f*_t4_fs__tau_0/105.0f + "
        "2.0f*_t6_fs__tau_0/567.0f - 4.0f*_t8_fs__tau_0/22275.0f;\n"
        "            _ga_fs__tau_0 = 4.0f/3.0f - 2.0f*_t2_fs__tau_0/15.0f + _t4_fs__tau_0/210.0f - "
        "_t6_fs__tau_0/11340.0f;\n"
        "        } else {\n"
        "            _al_fs__tau_0 = (_t2_fs__tau_0 + _th_fs__tau_0*_sint_fs__tau_0*_cost_fs__tau_0 - "
        "2.0f*_sint_fs__tau_0*_sint_fs__tau_0) / _t3_fs__tau_0;\n"
        "            _be_fs__tau_0 = (2.0f*_th_fs__tau_0 + 2.0f*_th_fs__tau_0*_cost_fs__tau_0*_cost_fs__tau_0 - "
        "4.0f*_sint_fs__tau_0*_cost_fs__tau_0) / _t3_fs__tau_0;\n"
        "            _ga_fs__tau_0 = 4.0f*(_sint_fs__tau_0 - _th_fs__tau_0*_cost_fs__tau_0) / _t3_fs__tau_0;\n"
        "        }\n"
        "        float _s2n_fs__tau_0 = 0.5f * _pf_fs__tau_0[0] * sinf(_om_fs__tau_0 * _px_fs__tau_0[0]);\n"
        "        for (int _i_fs__tau_0 = 2; _i_fs__tau_0 < 6; _i_fs__tau_0 += 2)\n"
        "            _s2n_fs__tau_0 += _pf_fs__tau_0[_i_fs__tau_0] * sinf(_om_fs__tau_0 * "
        "_px_fs__tau_0[_i_fs__tau_0]);\n"
        "        _s2n_fs__tau_0 += 0.5f * _pf_fs__tau_0[6] * sinf(_om_fs__tau_0 * _px_fs__tau_0[6]);\n"
        "        float _s2nm_fs__tau_0 = 0.0f;\n"
        "        for (int _i_fs__tau_0 = 1; _i_fs__tau_0 <= 5; _i_fs__tau_0 += 2)\n"
        "            _s2nm_fs__tau_0 += _pf_fs__tau_0[_i_fs__tau_0] * sinf(_om_fs__tau_0 * "
        "_px_fs__tau_0[_i_fs__tau_0]);\n"
        "        _res_fs__tau_0 = _h_fs__tau_0 * (_al_fs__tau_0 * (_pf_fs__tau_0[0] * cosf(_om_fs__tau_0 * "
        "_px_fs__tau_0[0]) - _pf_fs__tau_0[6] * cosf(_om_fs__tau_0 * _px_fs__tau_0[6])) + _be_fs__tau_0 * "
        "_s2n_fs__tau_0 + _ga_fs__tau_0 * _s2nm_fs__tau_0);\n"
        "        }\n";
    EXPECT_EQ(e.body, expected);
    const std::vector<std::string> lines = lines_of(e.body);
    ASSERT_EQ(lines.size(), 39u);
    EXPECT_EQ(lines[21], "        if (6.0f * fabsf(_th_fs__tau_0) <= 1.0f) {");
    EXPECT_EQ(context.next_name_number(), 1);
    // Lower limit, upper limit, omega: this order fixes the indices in params, so the array must
    // be filled in the same order. Pointers are compared, which shows that the entries are the
    // caller's own parameters and not copies.
    ASSERT_EQ(context.parameters().size(), 3u);
    EXPECT_EQ(context.parameters()[0].getp(), a.getp());
    EXPECT_EQ(context.parameters()[1].getp(), b.getp());
    EXPECT_EQ(context.parameters()[2].getp(), w.getp());
    // The integrand's variable is bound to the sample position only while the integrand is
    // written.
    EXPECT_FALSE(context.has_bindings());
    EXPECT_EQ(context.statement_depth(), 0u);
    EXPECT_TRUE(context.gk_rules().empty());
}

// The sine's end term is f(a) cos(wa) - f(b) cos(wb), the cosine's f(b) sin(wb) - f(a) sin(wa),
// and the sums swap sinf for cosf. The sampling and the weights are common to both.
TEST_F(filon_gpu_test, the_seven_sample_cosine_block_differs_in_its_sums_and_end_term) {
    const variable_t x("x");
    R f = filon<cosine7>(identity(x), x, free_parameter("a", 0.0), free_parameter("b", 1.0), free_parameter("w", 2.0),
                         filon_settings(1e-8));
    context_t context;
    // Asking for the index enters the parameter in the list, at 0, which pushes the node's own
    // members to 1, 2 and 3.
    context.get_parameter_index(free_parameter("earlier", 1.0));
    const emission_t e = emission(f, context);
    EXPECT_EQ(e.value, "_res_fc__tau_0");
    const std::vector<std::string> lines = lines_of(e.body);
    ASSERT_EQ(lines.size(), 39u);
    // The kernel parameter list held one entry before: the members take the next three.
    EXPECT_EQ(lines[0], "        float _ll_fc__tau_0 = (float)params[1];");
    EXPECT_EQ(lines[1], "        float _hl_fc__tau_0 = (float)params[2];");
    EXPECT_EQ(lines[2], "        float _om_fc__tau_0 = (float)params[3];");
    EXPECT_EQ(lines[30],
              "        float _c2n_fc__tau_0 = 0.5f * _pf_fc__tau_0[0] * cosf(_om_fc__tau_0 * _px_fc__tau_0[0]);");
    EXPECT_EQ(lines[31], "        for (int _i_fc__tau_0 = 2; _i_fc__tau_0 < 6; _i_fc__tau_0 += 2)");
    EXPECT_EQ(lines[32],
              "            _c2n_fc__tau_0 += _pf_fc__tau_0[_i_fc__tau_0] * cosf(_om_fc__tau_0 * "
              "_px_fc__tau_0[_i_fc__tau_0]);");
    EXPECT_EQ(lines[33], "        _c2n_fc__tau_0 += 0.5f * _pf_fc__tau_0[6] * cosf(_om_fc__tau_0 * _px_fc__tau_0[6]);");
    EXPECT_EQ(lines[34], "        float _c2nm_fc__tau_0 = 0.0f;");
    EXPECT_EQ(lines[35], "        for (int _i_fc__tau_0 = 1; _i_fc__tau_0 <= 5; _i_fc__tau_0 += 2)");
    EXPECT_EQ(lines[36],
              "            _c2nm_fc__tau_0 += _pf_fc__tau_0[_i_fc__tau_0] * cosf(_om_fc__tau_0 * "
              "_px_fc__tau_0[_i_fc__tau_0]);");
    EXPECT_EQ(lines[37],
              "        _res_fc__tau_0 = _h_fc__tau_0 * (_al_fc__tau_0 * (_pf_fc__tau_0[6] * sinf(_om_fc__tau_0 * "
              "_px_fc__tau_0[6]) - _pf_fc__tau_0[0] * sinf(_om_fc__tau_0 * _px_fc__tau_0[0])) + _be_fc__tau_0 * "
              "_c2n_fc__tau_0 + _ga_fc__tau_0 * _c2nm_fc__tau_0);");
    // Every other line is the sine block's with the other prefix.
    R s = filon<sine7>(identity(x), x, free_parameter("a", 0.0), free_parameter("b", 1.0), free_parameter("w", 2.0),
                       filon_settings(1e-8));
    context_t sine_context;
    sine_context.get_parameter_index(free_parameter("earlier", 1.0));
    const std::vector<std::string> sine_lines = lines_of(emission(s, sine_context).body);
    for (std::size_t i = 0; i < 39; ++i) {
        // Indices 30 to 37 are the sums and the end term, checked above; 31 and 35 in their midst
        // are bare loop headers, which do match.
        if (i >= 30 && i <= 37 && i != 31 && i != 35) continue;
        std::string expected = sine_lines[i];
        // Both tags are four characters long and the new one doesn't contain the old, so searching
        // on from the same place comes to an end.
        for (std::size_t at = expected.find("_fs_"); at != std::string::npos; at = expected.find("_fs_", at))
            expected.replace(at, 4, "_fc_");
        EXPECT_EQ(lines[i], expected) << "line " << i + 1;
    }
}

// A parameter member writes as a kernel parameter or its binding, a functor member by its own
// emitter; the integers follow the rule size, and names follow the counter.
TEST_F(filon_gpu_test, the_members_of_every_kind_and_rule) {
    const variable_t x("x");
    // lower and omega are the texts expected for those two members. The integers follow from Node:
    // with 7 samples the step divides by 6, the arrays have 7 entries and the odd loop stops at 5;
    // with 21 these are 20, 21 and 19.
    const auto check = [&]<class Node>(const std::string& lower, const std::string& omega) {
        constexpr std::size_t n = Node::samples;
        using Lim = typename Node::limit_type;
        using Om = typename Node::omega_type;
        R f =
            filon<Node>(identity(x), x, operand<Lim>(0.25), operand<Lim>(1.0), operand<Om>(2.0), filon_settings(1e-8));
        context_t context;
        // Uses up number 0, so the node has to take 1; a suffix fixed at 0 in the emitter would
        // fail.
        context.make_tau_name();
        const emission_t e = emission(f, context);
        const std::string p = (Node::kernel == filon_kernel::sine ? "_fs__tau_1" : "_fc__tau_1");
        EXPECT_EQ(e.value, "_res" + p);
        const std::vector<std::string> lines = lines_of(e.body);
        ASSERT_EQ(lines.size(), 39u);
        EXPECT_EQ(lines[0], "        float _ll" + p + " = " + lower + ";");
        EXPECT_EQ(lines[2], "        float _om" + p + " = " + omega + ";");
        EXPECT_TRUE(lines[5].ends_with(") / " + std::to_string(n - 1) + ".0f;")) << lines[5];
        EXPECT_EQ(lines[6],
                  "        float _px" + p + "[" + std::to_string(n) + "], _pf" + p + "[" + std::to_string(n) + "];");
        EXPECT_NE(lines[35].find(" <= " + std::to_string(n - 2) + ";"), std::string::npos) << lines[35];
        EXPECT_EQ(context.next_name_number(), 2);
    };
    // With parameters as limits, omega is the third entry, params[2]. With functor limits it is
    // the only parameter and so becomes params[0].
    const std::string param0 = "(float)params[0]", param2 = "(float)params[2]";
    // The literals are taken from the constants' own emitter, in a context apart, so the test
    // doesn't depend on how a float is spelled.
    context_t literal;
    const std::string quarter = emitted(constant(0.25), literal), two = emitted(constant(2.0), literal);
    for_each_rule([&]<std::size_t N>() {
        check.template operator()<ULVANE_FILON_SIN_F_LIMP(N)>(param0, param2);
        check.template operator()<ULVANE_FILON_COS_F_LIMP(N)>(param0, param2);
        check.template operator()<ULVANE_FILON_SIN_F_LIMP_OMEGAF(N)>(param0, two);
        check.template operator()<ULVANE_FILON_COS_F_LIMP_OMEGAF(N)>(param0, two);
        check.template operator()<ULVANE_FILON_SIN_F_LIMF_OMEGAP(N)>(quarter, param0);
        check.template operator()<ULVANE_FILON_COS_F_LIMF_OMEGAP(N)>(quarter, param0);
        check.template operator()<ULVANE_FILON_SIN_F_LIMF(N)>(quarter, two);
        check.template operator()<ULVANE_FILON_COS_F_LIMF(N)>(quarter, two);
    });

    // One parameter as both limits is one kernel parameter; a bound one is written as its text.
    const P shared = free_parameter("a", 0.5), w = free_parameter("w", 1.0);
    R same = filon<sine7>(identity(x), x, shared, shared, w, filon_settings(1e-8));
    context_t context;
    context.bind_name(w.getp(), "_outer_w");
    const std::vector<std::string> lines = lines_of(emission(same, context).body);
    EXPECT_EQ(lines[0], "        float _ll_fs__tau_0 = (float)params[0];");
    EXPECT_EQ(lines[1], "        float _hl_fs__tau_0 = (float)params[0];");
    EXPECT_EQ(lines[2], "        float _om_fs__tau_0 = _outer_w;");
    // Two limits and an omega, yet one entry: the limits share theirs, and the bound omega takes
    // none.
    EXPECT_EQ(context.parameters().size(), 1u);

    // A limit that writes statements puts them ahead of the node's first line; its names come
    // after the node's own.
    const variable_t y("y");
    R limit = filon<cosine7>(identity(y), y, P::make_from_value(0.0), P::make_from_value(1.0), P::make_from_value(2.0),
                             filon_settings(1e-8));
    R outer =
        filon<ULVANE_FILON_SIN_F_LIMF(7)>(identity(x), x, constant(0.0), limit, constant(1.0), filon_settings(1e-8));
    context_t nested;
    const std::vector<std::string> outer_lines = lines_of(emission(outer, nested).body);
    // Two blocks of 39 lines. The limit's block fills indices 0 to 38, the outer lower limit
    // follows at 39, and the upper one, set from the limit's result, at 40. The outer node took
    // its number first, hence 0, though its text comes second.
    ASSERT_EQ(outer_lines.size(), 78u);
    EXPECT_EQ(outer_lines[0], "        float _ll_fc__tau_1 = (float)params[0];");
    EXPECT_EQ(outer_lines[40], "        float _hl_fs__tau_0 = _res_fc__tau_1;");
}

// An integrand that fails, and a limit that fails, with a stream pushed and the node's variable
// bound by an enclosing emission: both leave the stack, the bindings and the streams as they were.
TEST_F(filon_gpu_test, a_failed_emission_leaves_the_context_as_it_was) {
    const variable_t x("x"), y("y");
    using limf = ULVANE_FILON_SIN_F_LIMF(7);
    R good = filon<limf>(identity(x), x, constant(0.0), constant(1.0), constant(2.0), filon_settings(1e-8));
    // y has neither a binding nor a kernel argument, so emitting it throws, here while the
    // integrand is being written and the node's variable is bound to the sample position.
    R bad_integrand =
        filon<limf>(identity(x) * identity(y), x, constant(0.0), constant(1.0), constant(2.0), filon_settings(1e-8));
    R bad_limit = filon<limf>(identity(x), x, constant(0.0), identity(y), constant(2.0), filon_settings(1e-8));
    for (R* f : {&good, &bad_integrand, &bad_limit}) {
        // The node integrates over a variable of its own, not the x it was built from, so this
        // identity is the one an emission rebinds.
        const variable_t& own = node_of<limf>(*f).variable();
        context_t context;
        std::ostringstream enclosing;
        // With a stream pushed, statements go to it and not to the body, as for a node met inside
        // another one's loop.
        context.push_statements(enclosing);
        // A binding that is already there has to be covered during the integrand and put back
        // afterwards, not just erased.
        context.bind_name(own.identity(), "_outer");
        std::ostringstream out;
        if (f == &good) {
            f->getp()->emit_gpu_code(out, context);
            EXPECT_EQ(lines_of(enclosing.str()).size(), 39u);
        } else {
            try {
                f->getp()->emit_gpu_code(out, context);
                ADD_FAILURE() << "no error";
            } catch (const ulvane::ulvane_exc& error) {
                EXPECT_EQ(std::string(error.what()), "GPU codegen: variable not in kernel scope");
            }
            // Nothing half written may get out: neither a value nor the statements made ahead of
            // the failure.
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(enclosing.str(), "");
        }
        EXPECT_EQ(context.statement_depth(), 1u);
        // Addresses are compared, as an equal depth alone would not show that the stream on top is
        // the one pushed above.
        EXPECT_EQ(&context.current_statements(), &enclosing);
        EXPECT_EQ(context.binding(own.identity()).value_or("none"), "_outer");
        EXPECT_FALSE(context.binding(x.identity()));
        EXPECT_EQ(context.body(), "");
    }
}

// A node as the registry makes it, before a load, has empty members: the emission refuses with
// the empty-implementation error and leaves no binding and no stream behind.
TEST_F(filon_gpu_test, empty_members_refuse) {
    const auto refuses = []<class Node>() {
        Node fresh;
        context_t context;
        std::ostringstream out;
        try {
            fresh.emit_gpu_code(out, context);
            ADD_FAILURE() << "no error";
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_TRUE(
                std::string(error.what()).ends_with("attempt to call method of class with empty implementation"))
                << error.what();
        }
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(context.body(), "");
        EXPECT_FALSE(context.has_bindings());
        EXPECT_EQ(context.statement_depth(), 0u);
    };
    refuses.template operator()<ULVANE_FILON_SIN_F_LIMF(7)>();
    refuses.template operator()<ULVANE_FILON_COS_F_LIMP(7)>();
}

// One kernel function per case, its return value the node's value, set beside the double-precision
// whole-interval rule over the same members.
struct host_case_t {
    std::string kernel;
    float x;
    double expected;
};

// Gathers kernels through add and settles them in one check at the end, since a check builds and
// runs a whole program. check leaves the cases in place, and a case added after it is not looked
// at unless check runs again.
class host_cases_t {
public:
    template <class F>
    void add(const F& f, const variable_t& x, double x_value, double expected) {
        x.set_value(x_value);
        context_t context;
        // Outside the integral x is the kernel's argument, var_0; inside the integrand the node's
        // own binding applies.
        context.map_variable(x, 0);
        std::ostringstream out;
        // Emission comes before the loop below because it enters the parameters in the context, in
        // the order the text indexes them.
        f.getp()->emit_gpu_code(out, context);
        std::string params;
        // Each value ends in a comma and a closing 0.0f follows, so the array has an element even
        // with no parameters, and the indices are not moved. Parameters 0, 2 and 2.5 make an array
        // of four.
        for (const P& p : context.parameters()) params += c_float(p.getp()->get_value()) + ", ";
        const std::string name = "kernel_" + std::to_string(m_cases.size());
        // The (void) lines count as uses. Without them a kernel that reads no parameter would
        // leave params unused, a warning that -Werror turns into an error.
        m_cases.push_back({"static float " + name + "(float var_0) {\n    const float params[] = {" + params +
                               "0.0f};\n    (void)params;\n    (void)var_0;\n" + context.body() + "    return " +
                               out.str() + ";\n}\n",
                           static_cast<float>(x_value), expected});
    }

    // Compiles all kernels into one program, runs it, and compares each value in float precision:
    // some 16 float epsilons of the value, or of 1 for a value near 0.
    void check() const {
        std::string program = "#include <math.h>\n#include <stdio.h>\n";
        for (const host_case_t& c : m_cases) program += c.kernel;
        program += "int main(void) {\n";
        // Values are printed in the order of m_cases, one a line, which is how check pairs them up
        // again. Ten significant digits are more than the nine that bring a float back exactly.
        for (std::size_t i = 0; i < m_cases.size(); ++i)
            program +=
                "    printf(\"%.9e\\n\", (double)kernel_" + std::to_string(i) + "(" + c_float(m_cases[i].x) + "));\n";
        program += "    return 0;\n}\n";
        const auto run =
            host_program::build_and_run({{"kernels.cpp", program}}, "kernels.cpp", "-std=c++17 -O1 -Wall -Werror");
        ASSERT_TRUE(run.ran) << run.output;
        std::istringstream values(run.output);
        for (const host_case_t& c : m_cases) {
            double value = 0.0;
            ASSERT_TRUE(values >> value);
            // Around 0 the bound is 2e-6; for an expected value of 4 it is 1e-5.
            EXPECT_NEAR(value, c.expected, 2e-6 * (1.0 + std::fabs(c.expected))) << c.kernel;
        }
    }

private:
    std::vector<host_case_t> m_cases;
};

// One application of the rule over the whole of [a, b], with no bisection. The kernel samples the
// same points, so the error of the rule itself is the same on both sides and only rounding is
// left. The comparison therefore holds even where a few samples are far from the exact integral.
template <filon_kernel K, std::size_t N>
double whole_rule(const std::function<double(double)>& f, double a, double b, double omega) {
    return in::evaluate_filon_rule<K, N>(f, a, b, omega);
}

TEST_F(filon_gpu_test, the_compiled_block_agrees_with_the_whole_interval_rule) {
    if (!host_program::compiler_available()) GTEST_SKIP() << "no host compiler";
    const variable_t x("x");
    const R square = identity(x) * identity(x);
    const R decay = exp(constant(-1.0) * identity(x));
    const auto square_fn = [](double t) { return t * t; };
    const auto decay_fn = [](double t) { return std::exp(-t); };
    host_cases_t cases;
    for_each_rule([&]<std::size_t N>() {
        // Five integrals for each node type. The host function and the node's integrand have to
        // describe the same function, or the two sides can't be compared.
        const auto both = [&]<class Node>() {
            constexpr filon_kernel k = Node::kernel;
            using Lim = typename Node::limit_type;
            using Om = typename Node::omega_type;
            const auto node = [&](const R& f, double a, double b, double w) {
                return filon<Node>(f, x, operand<Lim>(a), operand<Lim>(b), operand<Om>(w), filon_settings(1e-8));
            };
            // With 21 samples h is 0.1 and theta 0.25, so 6 theta is 1.5 and the closed forms run.
            // The argument x is 0 throughout, as nothing outside the integral reads it.
            cases.add(node(square, 0.0, 2.0, 2.5), x, 0.0, whole_rule<k, N>(square_fn, 0.0, 2.0, 2.5));
            cases.add(node(decay, 0.0, 3.0, 2.5), x, 0.0, whole_rule<k, N>(decay_fn, 0.0, 3.0, 2.5));
            // Reversed limits, a zero frequency (the series branch; Simpson's rule for the cosine)
            // and equal limits.
            cases.add(node(decay, 3.0, 0.5, 2.5), x, 0.0, whole_rule<k, N>(decay_fn, 3.0, 0.5, 2.5));
            // Theta is 0, so al is 0, be 2/3 and ga 4/3. With halved ends the samples weigh h
            // times 1/3, 4/3, 2/3, ..., 1/3, which is exact for a square: 3 for the cosine. The
            // sine gives 0.
            cases.add(node(square, -1.0, 2.0, 0.0), x, 0.0, whole_rule<k, N>(square_fn, -1.0, 2.0, 0.0));
            // Here the kernel's own test for unequal limits skips the block and leaves the result
            // at its starting 0.
            cases.add(node(square, 1.5, 1.5, 2.5), x, 0.0, 0.0);
        };
        both.template operator()<ULVANE_FILON_SIN_F_LIMP(N)>();
        both.template operator()<ULVANE_FILON_COS_F_LIMP(N)>();
        both.template operator()<ULVANE_FILON_SIN_F_LIMF(N)>();
        both.template operator()<ULVANE_FILON_COS_F_LIMF_OMEGAP(N)>();
    });
    cases.check();
}

// A limit and an omega that read the variable the integral runs over: it is the caller's, a kernel
// argument, as on the host; inside the integrand the same name reads the sample position.
TEST_F(filon_gpu_test, members_that_use_the_integration_variable_compile_and_agree) {
    if (!host_program::compiler_available()) GTEST_SKIP() << "no host compiler";
    const variable_t x("x");
    const R square = identity(x) * identity(x);
    const auto square_fn = [](double t) { return t * t; };
    host_cases_t cases;
    // Two values of x, as a limit or omega fixed while the text is written could match one of them
    // by chance.
    for (const double xv : {0.7, 1.9}) {
        using sin_limf = ULVANE_FILON_SIN_F_LIMF(15);
        using cos_limp_omegaf = ULVANE_FILON_COS_F_LIMP_OMEGAF(21);
        R upper =
            filon<sin_limf>(square, x, constant(0.0), identity(x) + constant(1.0), constant(2.5), filon_settings(1e-8));
        // At x = 0.7 the upper limit is 1.7, while the integrand squares the sample position and
        // takes no notice of the 0.7.
        cases.add(upper, x, xv, whole_rule<filon_kernel::sine, 15>(square_fn, 0.0, xv + 1.0, 2.5));
        R omega = filon<cos_limp_omegaf>(square, x, P::make_from_value(0.0), P::make_from_value(2.0),
                                         constant(2.0) * identity(x), filon_settings(1e-8));
        cases.add(omega, x, xv, whole_rule<filon_kernel::cosine, 21>(square_fn, 0.0, 2.0, 2.0 * xv));
    }
    cases.check();
}

// A Filon node in the integrand of another: its block, with names of its own, stands in the outer
// sampling loop as the integrand's statements, and reads the outer sample position.
TEST_F(filon_gpu_test, a_nested_block_runs_once_per_outer_sample) {
    const variable_t x("x"), y("y");
    R inner = filon<cosine7>(identity(x) * identity(y) * identity(y), y, P::make_from_value(0.0),
                             P::make_from_value(1.0), P::make_from_value(3.0), filon_settings(1e-8));
    R outer = filon<ULVANE_FILON_SIN_F_LIMP(15)>(inner, x, P::make_from_value(0.0), P::make_from_value(2.0),
                                                 P::make_from_value(2.5), filon_settings(1e-8));
    context_t context;
    const emission_t e = emission(outer, context);
    EXPECT_EQ(e.value, "_res_fs__tau_0");
    const std::vector<std::string> lines = lines_of(e.body);
    // The inner block stands between the two statements of the outer loop: outer lines at indices
    // 0 to 8, the inner block at 9 to 47, and at 48 the outer sample takes the inner result.
    ASSERT_EQ(lines.size(), 39u + 39u);
    EXPECT_EQ(lines[8], "            _px_fs__tau_0[_i_fs__tau_0] = _ll_fs__tau_0 + _i_fs__tau_0 * _h_fs__tau_0;");
    // The outer node enters its three parameters first, so the inner ones begin at 3.
    EXPECT_EQ(lines[9], "        float _ll_fc__tau_1 = (float)params[3];");
    EXPECT_TRUE(lines[18].starts_with("            _pf_fc__tau_1[_i_fc__tau_1] = ")) << lines[18];
    EXPECT_NE(lines[18].find("_px_fs__tau_0[_i_fs__tau_0]"), std::string::npos) << lines[18];
    EXPECT_NE(lines[18].find("_px_fc__tau_1[_i_fc__tau_1]"), std::string::npos) << lines[18];
    EXPECT_EQ(lines[48], "            _pf_fs__tau_0[_i_fs__tau_0] = _res_fc__tau_1;");
    EXPECT_EQ(context.next_name_number(), 2);
    // A plain return and not a skip: the text checks above have run and count on their own.
    if (!host_program::compiler_available()) return;
    const auto y_square = [](double t) { return t * t; };
    // The inner integrand is x times y^2, so x comes out of the rule as a factor, and one inner
    // value times t serves as the outer integrand. In the kernel the inner block runs afresh at
    // each of the 15 outer samples.
    const double inner_whole = whole_rule<filon_kernel::cosine, 7>(y_square, 0.0, 1.0, 3.0);
    host_cases_t cases;
    cases.add(outer, x, 0.0,
              whole_rule<filon_kernel::sine, 15>([&](double t) { return t * inner_whole; }, 0.0, 2.0, 2.5));
    cases.check();
}

}  // namespace
