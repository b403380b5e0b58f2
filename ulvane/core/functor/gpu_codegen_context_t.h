#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_fwd.h"

namespace ulvane::core::functor {

// The state shared by the emitters of one GPU kernel: the kernel arguments of the variables, the
// parameter array, the Gauss-Kronrod rules the kernel needs, kernel-local names bound to variables
// and parameters, one counter for every generated name, and the statement streams. Whoever
// assembles the kernel creates it, maps the variables, and afterwards reads the body statements,
// the parameters and the rules; the emitters fill it.
//
// Variables are keyed by their value cell, parameters by their implementation object, so that
// handles sharing either are one kernel variable or parameter. One emission on one thread uses it.
class gpu_codegen_context_t {
public:
    gpu_codegen_context_t() = default;
    gpu_codegen_context_t(const gpu_codegen_context_t&) = delete;
    gpu_codegen_context_t& operator=(const gpu_codegen_context_t&) = delete;

    // The kernel argument var_<index> carries this variable.
    void map_variable(const variable_t& variable, int index);

    // -1 for a bound variable, else its kernel argument index; throws ulvane_exc "GPU codegen:
    // variable not in kernel scope" for any other.
    int get_variable_index(const variable_t& variable) const;
    // The parameter's slot in the parameter array; a new parameter takes the next slot and a
    // sharing copy of it is kept. Throws object_impl_exc for an empty handle.
    int get_parameter_index(const parameter_t& parameter);
    void require_gk_rule(int points);
    // "_tau_" and the next number.
    std::string make_tau_name();
    // The next number of the one sequence of generated names.
    int next_name_number();

    // The innermost pushed capture stream, or the kernel body.
    std::ostream& current_statements();
    void push_statements(std::ostream& stream);
    // Does nothing when nothing is pushed.
    void pop_statements();

    // Key: a variable's value cell or a parameter's implementation.
    void bind_name(const void* key, std::string text);
    void unbind_name(const void* key);
    std::optional<std::string> binding(const void* key) const;
    bool has_bindings() const { return !m_bindings.empty(); }

    const std::vector<parameter_t>& parameters() const { return m_parameters; }
    const std::set<int>& gk_rules() const { return m_gk_rules; }
    std::string body() const { return m_body.str(); }
    std::size_t statement_depth() const { return m_statement_stack.size(); }

    // Pushes a capture stream for its lifetime and restores the stack depth it found on every way
    // out, so that a failed emission leaves no stream of its own on the stack.
    class statement_capture {
    public:
        statement_capture(gpu_codegen_context_t& context, std::ostream& stream);
        statement_capture(const statement_capture&) = delete;
        statement_capture& operator=(const statement_capture&) = delete;
        ~statement_capture();

    private:
        gpu_codegen_context_t& m_context;
        std::size_t m_depth;
    };

    // Binds a key to a text for its lifetime, then restores what the key was bound to before
    // (nothing, or an outer binding), on every way out.
    class scoped_binding {
    public:
        scoped_binding(gpu_codegen_context_t& context, const void* key, std::string text);
        scoped_binding(const scoped_binding&) = delete;
        scoped_binding& operator=(const scoped_binding&) = delete;
        ~scoped_binding();

    private:
        gpu_codegen_context_t& m_context;
        const void* m_key;
        std::optional<std::string> m_previous;
    };

private:
    std::map<const void*, int> m_variable_index;
    std::map<const void*, int> m_parameter_index;
    std::vector<parameter_t> m_parameters;
    std::set<int> m_gk_rules;
    std::map<const void*, std::string> m_bindings;
    int m_name_counter = 0;
    std::vector<std::ostream*> m_statement_stack;
    std::ostringstream m_body;
};

// The bound text of the variable, or "var_" and its kernel argument index.
void emit_gpu_variable(std::ostream& out, gpu_codegen_context_t& context, const variable_t& variable);
// The bound text of the parameter; an expression over a bound parameter as its CUDA formula with
// each operand written this way; anything else "(float)params[" index "]". An expression over a
// bound parameter that has no CUDA formula is refused with the functor base's error naming its
// kind, and nothing of it is written (the parameter array would carry its value at the bound
// parameter's host value, not at the kernel's).
void emit_gpu_parameter(std::ostream& out, gpu_codegen_context_t& context, const parameter_t& parameter);
// How a number is spelled in a kernel.
enum class gpu_number_form {
    // "%.17g", which reads back as the same double, with ".0" after a value written as an integer
    // so that it stays a double.
    double_literal,
    // "%#.6g" followed by "f" of the value rounded to a float.
    float_literal,
    // "%g": six significant digits.
    six_digits,
};
// The number in that form, as the "C" locale writes it, whatever the locale and the precision of
// the stream it goes to; an infinity or a NaN, which have no literal, as CUDA spells them: INFINITY
// or NAN, with its sign.
std::string format_gpu_number(double value, gpu_number_form form);
// "_" name "_" suffix.
std::string make_gpu_local_name(const char* name, const std::string& suffix);

}  // namespace ulvane::core::functor
