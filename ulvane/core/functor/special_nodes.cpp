/*
 * Instantiates the special-function node classes, writes the GPU text of the kinds that need more
 * than one expression, and registers all of them for serialization. The GPU writers work on two
 * outputs: helper statements go to the context's current statement stream, while the expression
 * stream receives only the name or value of the result. Operand texts are therefore produced
 * before the statements that use them. The class list, the name rows and the registration all
 * expand from the one table in the header, so a new kind is added there.
 */
#include "ulvane/core/functor/special_nodes.h"

#include <ostream>
#include <sstream>
#include <string>

#include "ulvane/core/functor/functor_node_h_impl.h"
#include "ulvane/core/functor/gpu_kernels.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

namespace ulvane::core::functor {

// The header expands the same class list with an extern template declaration; here each entry
// becomes the definition. The macro is variadic because the class types contain commas.
#define ULVANE_NODE_INSTANCE(...) template class __VA_ARGS__;
ULVANE_SPECIAL_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

namespace {

// Captures the operand's expression as a string so that it can be placed inside later statements,
// more than once if needed. Any statements the operand itself requires still go to the context
// while this runs.
std::string gpu_text(gpu_codegen_context_t& context, const functor_t<double>& operand) {
    std::ostringstream text;
    emit_gpu_operand(text, context, operand);
    return text.str();
}

}  // namespace

void emit_gpu_incomplete_gamma(std::ostream& out, gpu_codegen_context_t& context, const functor_t<double>& x,
                               const functor_t<double>& a, incomplete_gamma_gpu_form form) {
    // The parameter first, so that its statements come first.
    const std::string pa = gpu_text(context, a);
    const std::string xa = gpu_text(context, x);
    std::ostream& statements = context.current_statements();
    const std::string value =
        form.upper ? emit_gpu_gamma_q(statements, context, pa, xa) : emit_gpu_gamma_p(statements, context, pa, xa);
    if (form.product_prefix == nullptr) {
        out << value;
        return;
    }
    // The number taken from the context keeps the variables of several such nodes in one kernel
    // apart: prefix "_tgl_" and number 3 give "_tgl_3_res".
    const std::string name = form.product_prefix + std::to_string(context.next_name_number()) + "_res";
    statements << "        float " << name << " = tgammaf(" << pa << ") * " << value << ";\n";
    out << name;
}

void emit_gpu_cyl_bessel_j(std::ostream& out, gpu_codegen_context_t& context, const functor_t<double>& x,
                           const functor_t<double>& order) {
    // Every local of the block shares this numbered prefix, for instance "_bj_5_n" and "_bj_5_x",
    // so two Bessel nodes can be emitted into the same scope.
    const std::string p = "_bj_" + std::to_string(context.next_name_number());
    const std::string n = p + "_n", xn = p + "_x", xk = p + "_xk", pk = p + "_pk", pkm1 = p + "_pkm1",
                      pkm2 = p + "_pkm2", ans = p + "_ans", r = p + "_r", k1 = p + "_k1", k2 = p + "_k2",
                      res = p + "_res", xinv = p + "_xinv";
    // Both operand texts are generated before the first line of the block is written, so
    // statements that they add come ahead of their use.
    const std::string o = gpu_text(context, order);
    const std::string xa = gpu_text(context, x);
    std::ostream& s = context.current_statements();
    // Orders 0, 1 and 2 have direct forms, and a tiny |x| is cut off to 0 before any division by
    // it. For order 3, the divisor starts at 2 * (3 + 24) = 54 and falls to 6 in 24 steps. Then pk
    // = 1 stands for J_3 and pkm1 = ans / x for J_2, both on an unknown common scale. The loop
    // runs for k2 = 2 and 1, leaving J_1 in pk and J_0 in pkm1; dividing the true j1f or j0f by
    // the larger one fixes the scale and avoids dividing by a value near a zero.
    s << "        int   " << n << " = (int)(" << o << ");\n"
      << "        float " << xn << " = fabsf(" << xa << ");\n"
      << "        float " << res << ";\n"
      << "        if (" << n << " == 0) { " << res << " = j0f(" << xn << "); }\n"
      << "        else if (" << n << " == 1) { " << res << " = j1f(" << xn << "); }\n"
      << "        else if (" << n << " == 2) { " << res << " = (" << xn << " < 5.9604645e-08f) ? 0.0f : (2.0f * j1f("
      << xn << ") / " << xn << " - j0f(" << xn << ")); }\n"
      << "        else if (" << xn << " < 5.9604645e-08f) { " << res << " = 0.0f; }\n"
      << "        else {\n"
      // The ratio J_n / J_(n-1) as a continued fraction of 24 steps.
      << "            float " << xk << " = " << xn << " * " << xn << ";\n"
      << "            float " << pk << " = 2.0f * (float)(" << n << " + 24);\n"
      << "            float " << ans << " = " << pk << ";\n"
      << "            for (int " << k1 << " = 0; " << k1 << " < 24; ++" << k1 << ") {\n"
      << "                " << pk << " -= 2.0f;\n"
      << "                " << ans << " = " << pk << " - (" << xk << " / " << ans << ");\n"
      << "            }\n"
      // The backward recurrence down to orders 1 and 0, normalised by the larger of them.
      << "            " << pk << " = 1.0f;\n"
      << "            float " << xinv << " = 1.0f / " << xn << ";\n"
      << "            float " << pkm1 << " = " << ans << " * " << xinv << ";\n"
      << "            float " << r << " = 2.0f * (float)(" << n << " - 1);\n"
      << "            float " << pkm2 << " = 0.0f;\n"
      << "            for (int " << k2 << " = " << n << " - 1; " << k2 << " > 0; --" << k2 << ") {\n"
      << "                " << pkm2 << " = (" << pkm1 << " * " << r << " - " << pk << " * " << xn << ") * " << xinv
      << ";\n"
      << "                " << pk << " = " << pkm1 << ";\n"
      << "                " << pkm1 << " = " << pkm2 << ";\n"
      << "                " << r << " -= 2.0f;\n"
      << "            }\n"
      << "            if (fabsf(" << pk << ") > fabsf(" << pkm1 << "))\n"
      << "                " << res << " = j1f(" << xn << ") / " << pk << ";\n"
      << "            else\n"
      << "                " << res << " = j0f(" << xn << ") / " << pkm1 << ";\n"
      << "        }\n"
      // J_n(-x) = (-1)^n J_n(x).
      << "        if ((" << n << " & 1) && (" << xa << ") < 0.0f) " << res << " = -" << res << ";\n";
    // The result variable is declared outside the branches of the block, so its name is still in
    // scope for the enclosing expression.
    out << res;
}

}  // namespace ulvane::core::functor

#define ULVANE_SPECIAL_CLASS(kind) \
    ulvane::core::functor::kind##_functor_h<ulvane::core::functor_t<double>, ulvane::core::functor_t<double>>
// The trailing variadic parameter absorbs the table's block function column, which neither the
// names nor the registration use.
#define ULVANE_SPECIAL_NAME_ROW(kind, kernel, arguments, formula_text, gpu_text, registered, ...) \
    ULVANE_REGISTERED_NAME_ROW(ULVANE_SPECIAL_CLASS(kind), registered)
#define ULVANE_SPECIAL_REGISTER_ROW(kind, kernel, arguments, formula_text, gpu_text, registered, ...) \
    ULVANE_REGISTER_CLASS_ROW(ULVANE_SPECIAL_CLASS(kind), registered)

namespace ulvane::core::serialization {
ULVANE_SPECIAL_FUNCTIONS(ULVANE_SPECIAL_NAME_ROW)
}

// Rows expand in table order, so moving a row in the table also changes the order of registration.
void ulvane::core::functor::register_special_functor_classes() { ULVANE_SPECIAL_FUNCTIONS(ULVANE_SPECIAL_REGISTER_ROW) }

#undef ULVANE_SPECIAL_REGISTER_ROW
#undef ULVANE_SPECIAL_NAME_ROW
#undef ULVANE_SPECIAL_CLASS
