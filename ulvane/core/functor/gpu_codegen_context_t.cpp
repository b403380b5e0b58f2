/*
 * Keeps the state needed while kernel source is generated and turns variables, parameters and
 * numbers into kernel text. A name bound to an object's address takes precedence over its numbered
 * form, so a piece of code can temporarily rename a variable or parameter. Parameters get slots in
 * params in order of first use, and statements go to the innermost pushed stream. The scope
 * classes undo their pushes and bindings on destruction, including when an exception leaves the
 * scope.
 */
#include "ulvane/core/functor/gpu_codegen_context_t.h"

#include <cmath>
#include <locale>
#include <ostream>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "ulvane/core/entities/abc_parameter_i.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/node_text.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

namespace ulvane::core::functor {

void gpu_codegen_context_t::map_variable(const variable_t& variable, int index) {
    m_variable_index[variable.identity()] = index;
}

// A bound variable yields -1 even if it also has an index, so callers must check for a binding
// before using the number. A variable that is neither bound nor mapped throws.
int gpu_codegen_context_t::get_variable_index(const variable_t& variable) const {
    const void* key = variable.identity();
    if (m_bindings.count(key)) return -1;
    const auto found = m_variable_index.find(key);
    if (found == m_variable_index.end()) throw_ulvane_exc("GPU codegen: variable not in kernel scope");
    return found->second;
}

// The stored index is the parameter's position in m_parameters, so both containers must grow
// together and keep their order. With an empty context, asking for a, b and a again gives 0, 1 and
// 0.
int gpu_codegen_context_t::get_parameter_index(const parameter_t& parameter) {
    const void* key = parameter.getp();
    const auto [entry, added] = m_parameter_index.emplace(key, static_cast<int>(m_parameters.size()));
    if (added) m_parameters.push_back(parameter);
    return entry->second;
}

void gpu_codegen_context_t::require_gk_rule(int points) { m_gk_rules.insert(points); }

// Draws on the same counter as next_name_number, so a tau name and another generated name never
// share a number within one context: after _tau_3 the next number is 4.
std::string gpu_codegen_context_t::make_tau_name() { return "_tau_" + std::to_string(next_name_number()); }

int gpu_codegen_context_t::next_name_number() { return m_name_counter++; }

// The stack holds plain pointers, so a pushed stream must outlive its time on the stack.
std::ostream& gpu_codegen_context_t::current_statements() {
    if (m_statement_stack.empty()) return m_body;
    return *m_statement_stack.back();
}

void gpu_codegen_context_t::push_statements(std::ostream& stream) { m_statement_stack.push_back(&stream); }

void gpu_codegen_context_t::pop_statements() {
    if (!m_statement_stack.empty()) m_statement_stack.pop_back();
}

// Replaces an existing binding without notice; use scoped_binding where the outer one must come
// back.
void gpu_codegen_context_t::bind_name(const void* key, std::string text) { m_bindings[key] = std::move(text); }

void gpu_codegen_context_t::unbind_name(const void* key) { m_bindings.erase(key); }

std::optional<std::string> gpu_codegen_context_t::binding(const void* key) const {
    const auto found = m_bindings.find(key);
    if (found == m_bindings.end()) return std::nullopt;
    return found->second;
}

// The depth is taken before the push, so the destructor returns to the state outside the capture
// and also drops pushes left inside it. From depth 1, a capture and one unpopped push make 3, and
// the destructor cuts back to 1. Captures must therefore end innermost first.
gpu_codegen_context_t::statement_capture::statement_capture(gpu_codegen_context_t& context, std::ostream& stream)
    : m_context(context), m_depth(context.m_statement_stack.size()) {
    m_context.push_statements(stream);
}

gpu_codegen_context_t::statement_capture::~statement_capture() { m_context.m_statement_stack.resize(m_depth); }

// The previous text is saved before the body overwrites it. If a key bound to _tau_0 is rebound to
// _tau_1 in an inner scope, leaving that scope brings _tau_0 back.
gpu_codegen_context_t::scoped_binding::scoped_binding(gpu_codegen_context_t& context, const void* key, std::string text)
    : m_context(context), m_key(key), m_previous(context.binding(key)) {
    m_context.bind_name(key, std::move(text));
}

gpu_codegen_context_t::scoped_binding::~scoped_binding() {
    if (m_previous)
        m_context.bind_name(m_key, std::move(*m_previous));
    else
        m_context.unbind_name(m_key);
}

void emit_gpu_variable(std::ostream& out, gpu_codegen_context_t& context, const variable_t& variable) {
    if (const auto bound = context.binding(variable.identity())) {
        out << *bound;
        return;
    }
    // Index 2 gives var_2. Going through to_string keeps the digits free of any grouping the
    // stream's locale would add.
    out << "var_" << std::to_string(context.get_variable_index(variable));
}

namespace {

// The registered name of an expression's class, else its type's name.
std::string expression_kind(const entities::abc_parameter_i<parameter_t>& expression) {
    // The typeid of the reference gives the dynamic class, so the refusal message names the
    // concrete expression and not the interface.
    const auto& names = serialization::handlers().hashToName;
    const auto found = names.find(std::type_index(typeid(expression)).hash_code());
    if (found != names.end()) return found->second;
    return serialization::readable_type_name(typeid(expression));
}

// Which parameters of an expression reach a bound parameter, each subexpression asked once:
// asked afresh at every node, the question would walk each subexpression once per node above it.
// A node's parameters are those of its operands, the parameters below its constraints those that
// the constraint's visit reaches.
class binding_reach {
public:
    explicit binding_reach(const gpu_codegen_context_t& context) : m_context(context) {}

    // An independent parameter is answered directly from the bindings; an expression is walked
    // once and remembered by address. Remembered answers hold only while the bindings stay the
    // same, so an object must not be kept across a change of them.
    bool of(const parameter_t& parameter) {
        if (parameter.empty() || !m_context.has_bindings()) return false;
        const auto* implementation = parameter.getp();
        if (implementation->is_independent()) return m_context.binding(implementation).has_value();
        if (const auto known = m_known.find(implementation); known != m_known.end()) return known->second;
        bool found = false;
        parameter_t node = parameter;
        node.getp()->iterate_children(
            [&](entity_interface_t<parameter_t, variable_t, setting_t>* member) {
                // Parameter operands recurse through of and so share the remembered answers; other
                // children have their parameters checked one by one. After the first hit the
                // remaining children are skipped.
                if (found) return;
                if (const auto* operand = dynamic_cast<const parameter_t*>(member))
                    found = of(*operand);
                else
                    member->visit_parameters(
                        [&](parameter_t& leaf) { found = found || m_context.binding(leaf.getp()).has_value(); }, true);
            },
            0);
        m_known.emplace(implementation, found);
        return found;
    }

private:
    const gpu_codegen_context_t& m_context;
    std::unordered_map<const void*, bool> m_known;
};

// The order of the cases decides the text. A bound parameter is its bound name, and an expression
// that reaches no bound one becomes a single slot of params, however large it is. Only the rest is
// spelled out, operand by operand through writer. For a + b*c with a bound to _tau_0, a is written
// as _tau_0 and b*c as one params entry.
void write_gpu_parameter(std::ostream& out, gpu_codegen_context_t& context, binding_reach& reach,
                         const parameter_t& parameter) {
    const auto* implementation = parameter.getp();
    if (const auto bound = context.binding(implementation)) {
        out << *bound;
        return;
    }
    if (!reach.of(parameter)) {
        out << "(float)params[" << std::to_string(context.get_parameter_index(parameter)) << "]";
        return;
    }
    const auto writer = [&](std::ostream& operand_out, const parameter_t& operand) {
        write_gpu_parameter(operand_out, context, reach, operand);
    };
    if (!implementation->write_gpu_formula(out, writer))
        throw_no_gpu_code("parameter expression " + expression_kind(*implementation));
}

}  // namespace

void emit_gpu_parameter(std::ostream& out, gpu_codegen_context_t& context, const parameter_t& parameter) {
    // One reach serves the whole recursion, so shared subexpressions are not walked again at each
    // level.
    binding_reach reach(context);
    // Whole or not at all: a refusal anywhere below leaves nothing of the formula in the stream.
    std::ostringstream text;
    write_gpu_parameter(text, context, reach, parameter);
    out << text.str();
}

std::string format_gpu_number(double value, gpu_number_form form) {
    // A float literal spells the float nearest the value: one beyond the float range is infinite.
    if (form == gpu_number_form::float_literal) value = static_cast<float>(value);
    // Handled before any formatting, so no suffix or decimal point is added: negative infinity
    // gives -INFINITY in every form.
    if (!std::isfinite(value))
        return std::string(std::signbit(value) ? "-" : "") + (std::isnan(value) ? "NAN" : "INFINITY");
    std::ostringstream text;
    // The classic locale guarantees a point as decimal separator and no digit grouping, whatever
    // the global locale is.
    text.imbue(std::locale::classic());
    switch (form) {
        case gpu_number_form::double_literal:
            text.precision(17);
            text << value;
            // Seventeen digits are enough to read the same double back. A whole number such as 2
            // prints without a point and would be an integer literal, so it becomes 2.0, while
            // 1e+20 already has an exponent and stays.
            if (text.str().find_first_of(".e") == std::string::npos) text << ".0";
            break;
        case gpu_number_form::float_literal:
            // Without showpoint, 2 would give 2f, which is not a valid literal; with it the text
            // is 2.00000f.
            text.setf(std::ios::showpoint);
            text << value << 'f';
            break;
        case gpu_number_form::six_digits:
            // Uses the stream's defaults, so 2.0 comes out as 2 and 1234567 as 1.23457e+06.
            text << value;
            break;
    }
    return text.str();
}

// The name x with suffix 3 gives _x_3; uniqueness rests on the caller's suffix.
std::string make_gpu_local_name(const char* name, const std::string& suffix) {
    return std::string("_") + name + "_" + suffix;
}

}  // namespace ulvane::core::functor
