/*
 * Evaluates, prints, visits and archives the nodes at the ends of a functor graph: constants,
 * parameters, variables and table lookups. Values come from the node's own member or, for a
 * variable, from the base's variable list; a block evaluation takes the variable's column instead
 * where there is one. Each load reads its records in the order in which the matching save wrote
 * them, base part first, so the two must change together. The method bodies are compiled here for
 * the value types instantiated at the end.
 */
#include "ulvane/core/functor/leaf_nodes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/functor/interpolate.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::core::functor {

namespace {

// "%.17g", independent of the process locale.
std::string formula_text(double value) {
    // The longest text at 17 significant digits, such as -1.7976931348623157e+308, takes 24
    // characters, so 32 are enough and the error code of to_chars needs no look. 0.1 prints as
    // 0.10000000000000001, which reads back as the same double.
    char buffer[32];
    return std::string(buffer,
                       std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr);
}

}  // namespace

template <class F>
std::string value_functor_h<F>::get_formula() const {
    if constexpr (std::is_same_v<value_type, double>)
        return formula_text(m_value);
    else
        return "<value>";
}

template <class F>
void value_functor_h<F>::emit_gpu_code(std::ostream& out, gpu_codegen_context_t&) const {
    // The method is virtual, so the complex instantiation must have a body too; it refuses when
    // called rather than when compiled.
    if constexpr (std::is_same_v<value_type, double>)
        out << format_gpu_number(m_value, gpu_number_form::double_literal);
    else
        throw_ulvane_exc("GPU JIT value functor requires double");
}

template <class F>
void value_functor_h<F>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_base_part<abc_functor_h<F>>(ar, *this);
    if constexpr (std::is_same_v<value_type, double>)
        serialization::save_value(ar, m_value);
    else
        serialization::save_complex(ar, m_value);
}

template <class F>
void value_functor_h<F>::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_base_part<abc_functor_h<F>>(ar, *this);
    if constexpr (std::is_same_v<value_type, double>)
        serialization::load_value(ar, m_value);
    else
        serialization::load_complex(ar, m_value);
}

// Written by hand for the deep_copy tag, and clone() goes through it. A member added later must be
// listed here as well, or copies would hold its default.
template <class F>
parameter_functor_h<F>::parameter_functor_h(const parameter_functor_h& other)
    : linear_visits_h<abc_functor_h<F>>(other), m_parameter(deep_copy, other.m_parameter) {}

template <class F>
std::string parameter_functor_h<F>::get_formula() const {
    return m_parameter.getp()->get_name();
}

template <class F>
void parameter_functor_h<F>::emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const {
    emit_gpu_parameter(out, context, m_parameter);
}

template <class F>
void parameter_functor_h<F>::iterate_children(
    std::function<void(typename abc_functor_h<F>::entity_interface_type*)> visitor, int depth) {
    // The visitor came by value and is not used again here, so it can be moved on.
    m_parameter.visit_entities(std::move(visitor), depth);
}

template <class F>
void parameter_functor_h<F>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_base_part<abc_functor_h<F>>(ar, *this);
    serialization::save_parameter_t(ar, m_parameter);
}

template <class F>
void parameter_functor_h<F>::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_base_part<abc_functor_h<F>>(ar, *this);
    serialization::load_parameter_t(ar, m_parameter);
}

template <class F>
double identity_functor_h<F>::evaluate() {
    const std::vector<variable_t>& variables = this->variable_list();
    // front() of an empty list is undefined behaviour, so a default instance is stopped here.
    if (variables.empty()) [[unlikely]]
        throw std::out_of_range("Identity functor has no variables");
    return variables.front().value();
}

template <class F>
void identity_functor_h<F>::evaluate_block(const evaluation_block& block, double* out) {
    const std::vector<variable_t>& variables = this->variable_list();
    if (variables.empty()) [[unlikely]]
        throw std::out_of_range("Identity functor has no variables");
    // A null column means that the block does not vary this variable: its current value is then
    // repeated for every point, so 0.5 in a block of 3 gives {0.5, 0.5, 0.5}.
    if (const double* column = block.column_of(variables.front()))
        std::copy_n(column, block.size, out);
    else
        std::fill_n(out, block.size, variables.front().value());
}

template <class F>
std::string identity_functor_h<F>::get_formula() const {
    const std::vector<variable_t>& variables = this->variable_list();
    return variables.empty() ? "<no_var>" : variables.front().name();
}

template <class F>
void identity_functor_h<F>::emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const {
    const std::vector<variable_t>& variables = this->variable_list();
    if (variables.empty()) throw_ulvane_exc("identity functor has no variable for GPU codegen");
    emit_gpu_variable(out, context, variables.front());
}

// m_arg is copied deeply, so that changes within one node's argument graph stay out of the
// other's, while the arrays go through their ordinary copy constructor.
template <class F>
linterp_functor_h<F>::linterp_functor_h(const linterp_functor_h& other)
    : linear_visits_h<abc_functor_h<F>>(other), m_arg(deep_copy, other.m_arg), m_xs(other.m_xs), m_ys(other.m_ys) {}

template <class F>
double linterp_functor_h<F>::evaluate() {
    const double x = operand_value(m_arg);
    // Must come before the lookup: a NaN fails both end comparisons below, and interpolate_linear
    // would refuse it with an exception.
    if (std::isnan(x)) return x;
    const std::span<const double> xs(m_xs.data(), m_xs.size());
    const std::span<const double> ys(m_ys.data(), m_ys.size());
    // A broken table is left to interpolate_linear, which refuses it before reading.
    if (!xs.empty() && ys.size() >= xs.size()) {
        // The ends are held here because interpolate_linear throws outside its range. With xs {1,
        // 2, 4} and ys {10, 20, 40}, x = 5 gives 40 and x = 0 gives 10, while x = 3 goes on to the
        // interpolation and gives 30.
        if (x > xs.back()) return ys.back();
        if (x <= xs.front()) return ys.front();
    }
    return interpolate_linear(x, xs, ys);
}

template <class F>
std::string linterp_functor_h<F>::get_formula() const {
    std::string text = "linterp(";
    // A default instance has no argument and prints as "linterp()".
    if (!m_arg.empty()) text += m_arg.getp()->get_formula();
    return text + ")";
}

template <class F>
void linterp_functor_h<F>::iterate_children(
    std::function<void(typename abc_functor_h<F>::entity_interface_type*)> visitor, int depth) {
    m_arg.visit_entities(std::move(visitor), depth);
}

template <class F>
void linterp_functor_h<F>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_base_part<abc_functor_h<F>>(ar, *this);
    serialization::save_functor_t(ar, m_arg);
    serialization::save_array_t(ar, m_xs);
    serialization::save_array_t(ar, m_ys);
}

template <class F>
void linterp_functor_h<F>::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_base_part<abc_functor_h<F>>(ar, *this);
    serialization::load_functor_t(ar, m_arg);
    // Both arrays have the same record type, so reading them in the other order would raise no
    // type error but exchange abscissae and ordinates.
    serialization::load_array_t(ar, m_xs);
    serialization::load_array_t(ar, m_ys);
}

// The header declares these instantiations extern and holds no bodies for the methods defined
// above, so a further value type needs a line both here and there, or its users fail to link.
template class value_functor_h<functor_t<double>>;
template class value_functor_h<functor_t<std::complex<double>>>;
template class parameter_functor_h<functor_t<double>>;
template class identity_functor_h<functor_t<double>>;
template class linterp_functor_h<functor_t<double>>;

}  // namespace ulvane::core::functor
