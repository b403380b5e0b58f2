/*
 * Checks the state that GPU code emission gathers in one context: parameter slots, variable
 * indexes, bound names, the stack of statement streams and the counter behind local names. Most
 * tests emit a parameter or variable and compare the resulting text. Emission also hands out
 * slots, so the order of the expectations matters: moving one can change the numbers in those
 * after it. While a parameter is bound, its name replaces a slot, and expressions that contain it
 * are written out instead of taking one slot as a whole. The number formats are tested apart from
 * any context.
 */
#include "ulvane/core/functor/gpu_codegen_context_t.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/error_of.h"
#include "support/thread_stack.h"
#include "ulvane/core/entities/parameter_t.h"

namespace {

using ulvane::core::make_multiply_parameter;
using ulvane::core::make_plus_parameter;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using ulvane::core::functor::emit_gpu_parameter;
using ulvane::core::functor::emit_gpu_variable;
using ulvane::core::functor::format_gpu_number;
using ulvane::core::functor::gpu_codegen_context_t;
using ulvane::core::functor::gpu_number_form;
using ulvane::core::functor::make_gpu_local_name;

// Not a pure query: a parameter that the context has not met, and that is not written out by
// formula, takes the next free slot during the call.
std::string parameter_text(gpu_codegen_context_t& context, const parameter_t& p) {
    std::ostringstream out;
    emit_gpu_parameter(out, context, p);
    return out.str();
}

std::string variable_text(gpu_codegen_context_t& context, const variable_t& v) {
    std::ostringstream out;
    emit_gpu_variable(out, context, v);
    return out.str();
}

TEST(gpu_codegen_context, parameters_take_slots_in_order_of_first_use_one_per_implementation) {
    gpu_codegen_context_t context;
    const parameter_t a = parameter_t::make_from_name("a");
    const parameter_t b = parameter_t::make_from_name("b");
    const parameter_t shared = a;
    // b is emitted first and gets slot 0, although a was created first.
    EXPECT_EQ(parameter_text(context, b), "(float)params[0]");
    EXPECT_EQ(parameter_text(context, a), "(float)params[1]");
    // The copy has the implementation of a, and slots go by implementation, so it finds slot 1
    // again.
    EXPECT_EQ(parameter_text(context, shared), "(float)params[1]");
    EXPECT_EQ(context.get_parameter_index(b), 0);
    // Constants and, without bindings, expressions are parameters of the array like free ones.
    EXPECT_EQ(parameter_text(context, parameter_t::make_from_value(2.0)), "(float)params[2]");
    EXPECT_EQ(parameter_text(context, make_plus_parameter(a, b)), "(float)params[3]");
    // The slots are b, a, the constant and the sum, in that order.
    ASSERT_EQ(context.parameters().size(), 4u);
    EXPECT_EQ(context.parameters()[1].get_shared(), a.get_shared());
    EXPECT_NE(error_of([&] { context.get_parameter_index(parameter_t()); }).find("empty implementation"),
              std::string::npos);
}

TEST(gpu_codegen_context, an_expression_over_a_bound_parameter_is_written_as_its_formula) {
    gpu_codegen_context_t context;
    const parameter_t t = parameter_t::make_from_name("t");
    const parameter_t p = parameter_t::make_from_name("p");
    // Has to be a named object: the binding ends with it, so an unnamed temporary would be gone
    // before the first expectation.
    const gpu_codegen_context_t::scoped_binding bound(context, t.getp(), "_tau_0");
    EXPECT_EQ(parameter_text(context, t), "_tau_0");
    // Slots are taken from left to right, p first and then the constant 2.0; t appears under its
    // bound name and takes none.
    EXPECT_EQ(
        parameter_text(context, make_plus_parameter(p, make_multiply_parameter(parameter_t::make_from_value(2.0), t))),
        "((float)params[0] + ((float)params[1] * _tau_0))");
    // Nothing in p + p leads to t, so the sum takes slot 2 as a whole, even though p already has
    // slot 0.
    EXPECT_EQ(parameter_text(context, make_plus_parameter(p, p)), "(float)params[2]");
    EXPECT_EQ(context.parameters().size(), 3u);
}

// ((leaf + t) + t) + ... with `additions` nodes.
parameter_t chain_over(parameter_t leaf, const parameter_t& t, int additions) {
    // Each round makes the previous expression the left operand, so the leaf ends up at the
    // bottom, `additions` levels deep.
    for (int i = 0; i < additions; ++i) leaf = make_plus_parameter(leaf, t);
    return leaf;
}

// 10^4 additions deep: which nodes reach the bound parameter is found once for the whole
// expression, and only those are written out.
TEST(gpu_codegen_context, a_deep_expression_is_written_out_as_far_as_it_reaches_a_bound_parameter) {
    // Handling an expression nested this deep can take more stack than a thread has by default, so
    // the whole body runs on a larger one.
    thread_stack::on_stack_of(thread_stack::deep_walk_stack, [&] {
        constexpr int additions = 10000;
        gpu_codegen_context_t context;
        const parameter_t t = parameter_t::make_from_name("t");
        const parameter_t b = parameter_t::make_from_name("b");
        const gpu_codegen_context_t::scoped_binding bound(context, b.getp(), "_b");
        // With b at the bottom, every addition lies on the way to it and is written out, one
        // opening bracket each. Two additions would give ((_b + (float)params[0]) +
        // (float)params[0]), where slot 0 is t.
        std::string over_b(additions, '(');
        over_b += "_b";
        for (int i = 0; i < additions; ++i) over_b += " + (float)params[0])";
        EXPECT_EQ(parameter_text(context, chain_over(b, t, additions)), over_b);
        // Here b hangs on the topmost addition only. The long chain beside it does not reach b and
        // shrinks to a single slot, 1.
        EXPECT_EQ(parameter_text(context, make_plus_parameter(chain_over(t, t, additions), b)),
                  "((float)params[1] + _b)");
        // Has the same shape as the chain in slot 1 but is a new implementation, so it gets a slot
        // of its own.
        EXPECT_EQ(parameter_text(context, chain_over(t, t, additions)), "(float)params[2]");
        EXPECT_EQ(context.parameters().size(), 3u);
    });
}

TEST(gpu_codegen_context, variables_are_kernel_arguments_or_bound_names) {
    gpu_codegen_context_t context;
    const variable_t x("x"), y("y");
    // The index is chosen by the caller and shows up in the argument's name, 2 giving var_2.
    context.map_variable(x, 2);
    EXPECT_EQ(context.get_variable_index(x), 2);
    EXPECT_EQ(variable_text(context, x), "var_2");
    EXPECT_EQ(error_of([&] { context.get_variable_index(y); }), "GPU codegen: variable not in kernel scope");
    context.bind_name(y.identity(), "_u");
    // A bound variable is no kernel argument; -1 says so, where the unbound y above was an error.
    EXPECT_EQ(context.get_variable_index(y), -1);
    EXPECT_EQ(variable_text(context, y), "_u");
    context.unbind_name(y.identity());
    EXPECT_FALSE(context.has_bindings());
}

TEST(gpu_codegen_context, statement_streams) {
    gpu_codegen_context_t context;
    // Popping with nothing pushed must do nothing: the depth is unsigned, and counting below 0
    // would wrap to a huge value.
    context.pop_statements();
    EXPECT_EQ(context.statement_depth(), 0u);
    context.current_statements() << "body\n";
    std::ostringstream captured;
    // The context writes straight into this stream, so the stream has to live until it is popped.
    context.push_statements(captured);
    context.current_statements() << "inner\n";
    context.pop_statements();
    EXPECT_EQ(captured.str(), "inner\n");
    EXPECT_EQ(context.body(), "body\n");
}

TEST(gpu_codegen_context, names_rules_and_literals) {
    gpu_codegen_context_t context;
    EXPECT_EQ(context.make_tau_name(), "_tau_0");
    // The tau names draw on the same counter: 0 went to the first name, 1 goes here, and the next
    // name gets 2.
    EXPECT_EQ(context.next_name_number(), 1);
    EXPECT_EQ(context.make_tau_name(), "_tau_2");
    context.require_gk_rule(61);
    context.require_gk_rule(15);
    // Asking for 61 twice leaves one entry, and the set lists the rules in ascending order
    // whatever the order of the requests.
    context.require_gk_rule(61);
    EXPECT_EQ(context.gk_rules(), (std::set<int>{15, 61}));
    // The double underscore is the separator followed by the one that the second part begins with.
    EXPECT_EQ(make_gpu_local_name("stka", "_tau_3"), "_stka__tau_3");
}

TEST(gpu_codegen_context, numbers_in_each_form) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct row {
        double value;
        const char* double_literal;
        const char* six_digits;
    };
    // The double literal has up to 17 significant digits, enough to read the same double back,
    // which is why 0.1 ends in 01. It gains .0 when the digits alone would read as an integer, as
    // in 3.0, but not beside an exponent, as in 1e-300. The other form has the six digits of a
    // default stream. Both keep the sign of a negative zero.
    for (const row& r :
         {row{0.0, "0.0", "0"}, row{-0.0, "-0.0", "-0"}, row{3.0, "3.0", "3"}, row{1e-300, "1e-300", "1e-300"},
          row{std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324", "4.94066e-324"},
          row{0.1, "0.10000000000000001", "0.1"}, row{1.0 / 3.0, "0.33333333333333331", "0.333333"},
          row{1234567.0, "1234567.0", "1.23457e+06"}, row{1e300, "1.0000000000000001e+300", "1e+300"},
          // No literal spells these.
          row{inf, "INFINITY", "INFINITY"}, row{-inf, "-INFINITY", "-INFINITY"}, row{std::nan(""), "NAN", "NAN"},
          row{-std::nan(""), "-NAN", "-NAN"}}) {
        EXPECT_EQ(format_gpu_number(r.value, gpu_number_form::double_literal), r.double_literal) << r.value;
        EXPECT_EQ(format_gpu_number(r.value, gpu_number_form::six_digits), r.six_digits) << r.value;
    }
    struct float_row {
        float value;
        const char* text;
    };
    // The float form keeps trailing zeros to fill six significant digits and adds the suffix f, so
    // 100 becomes 100.000f and 0.001 becomes 0.00100000f. Infinity and NaN get no suffix, being
    // names rather than digits.
    for (const float_row& r :
         {float_row{0.5f, "0.500000f"}, float_row{1.0f, "1.00000f"}, float_row{100.0f, "100.000f"},
          float_row{1e-10f, "1.00000e-10f"}, float_row{0.001f, "0.00100000f"}, float_row{1e6f, "1.00000e+06f"},
          float_row{-2.5f, "-2.50000f"}, float_row{0.0f, "0.00000f"}, float_row{-0.0f, "-0.00000f"},
          float_row{0.1f, "0.100000f"}, float_row{1.0f / 3.0f, "0.333333f"},
          float_row{std::numeric_limits<float>::denorm_min(), "1.40130e-45f"},
          float_row{std::numeric_limits<float>::max(), "3.40282e+38f"}, float_row{HUGE_VALF, "INFINITY"},
          float_row{-HUGE_VALF, "-INFINITY"}, float_row{std::nanf(""), "NAN"}})
        EXPECT_EQ(format_gpu_number(r.value, gpu_number_form::float_literal), r.text) << r.value;
    // A double is spelled as the float nearest it: beyond the float range it is infinite, below
    // half the smallest float it is zero.
    EXPECT_EQ(format_gpu_number(1e39, gpu_number_form::float_literal), "INFINITY");
    EXPECT_EQ(format_gpu_number(-1e39, gpu_number_form::float_literal), "-INFINITY");
    // The smallest float is about 1.4e-45, so 1e-50 lies far below half of it.
    EXPECT_EQ(format_gpu_number(1e-50, gpu_number_form::float_literal), "0.00000f");
}

// A failing emitter leaves neither its capture stream nor its binding in the context.
TEST(gpu_codegen_context, scoped_captures_and_bindings_are_undone_on_every_way_out) {
    gpu_codegen_context_t context;
    const variable_t t("t");
    std::ostringstream outer, inner;
    // A binding is in place beforehand, so that leaving the scope has to bring the old name back
    // and not merely erase the new one.
    context.bind_name(t.identity(), "_outer");
    try {
        const gpu_codegen_context_t::statement_capture capture(context, outer);
        const gpu_codegen_context_t::scoped_binding binding(context, t.identity(), "_inner");
        EXPECT_EQ(variable_text(context, t), "_inner");
        // An emitter below that pushed without popping.
        context.push_statements(inner);
        // Two streams are pushed at this point, outer and inner. Unwinding has to take off both,
        // so the capture must return to the depth it started from; a single pop would leave depth
        // 1.
        throw std::runtime_error("emission failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(context.statement_depth(), 0u);
    EXPECT_EQ(variable_text(context, t), "_outer");
    { const gpu_codegen_context_t::scoped_binding binding(context, t.identity(), "_again"); }
    EXPECT_EQ(context.binding(t.identity()), "_outer");
    // With no earlier binding to return to, the end of the next scope has to remove the name
    // altogether.
    context.unbind_name(t.identity());
    { const gpu_codegen_context_t::scoped_binding binding(context, t.identity(), "_only"); }
    EXPECT_FALSE(context.has_bindings());
}

}  // namespace
