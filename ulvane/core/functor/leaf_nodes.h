#pragma once

#include <algorithm>
#include <complex>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/serialization/archive_fwd.h"

// The leaves of functor graphs: constants, parameters and variables seen as functors, and the
// linear interpolation in a table at the value of a sub-functor. Instantiated in leaf_nodes.cpp.
namespace ulvane::core::functor {

// A constant of the value type of F (double or std::complex<double>). A real constant's formula
// is its value in "%.17g" and its GPU text that value as a double literal (".0" added to an
// integer's digits); a complex constant's formula is "<value>" and it has no GPU text.
template <class F>
class value_functor_h final : public abc_functor_h<F> {
public:
    using value_type = typename F::value_type;

    value_functor_h() = default;
    explicit value_functor_h(value_type value) : m_value(value) {}
    value_functor_h(const value_functor_h&) = default;

    value_functor_h* clone() const override { return new value_functor_h(*this); }
    value_type evaluate() override { return m_value; }
    void evaluate_block(const evaluation_block& block, value_type* out) override {
        std::fill_n(out, block.size, m_value);
    }
    std::string get_formula() const override;
    void emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const override;
    // The functor base part, then the value (a complex one real part first).
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    value_type m_value{};
};

// A parameter seen as a real functor: its value (get_value), its name as formula text, and its
// GPU text through emit_gpu_parameter. A copy shares a free parameter and copies an expression.
template <class F>
class parameter_functor_h final : public linear_visits_h<abc_functor_h<F>> {
public:
    parameter_functor_h() = default;
    explicit parameter_functor_h(parameter_t parameter) : m_parameter(std::move(parameter)) {}
    parameter_functor_h(const parameter_functor_h& other);

    parameter_functor_h* clone() const override { return new parameter_functor_h(*this); }
    double evaluate() override { return operand_value(m_parameter); }
    // The parameter's value, read once.
    void evaluate_block(const evaluation_block& block, double* out) override {
        std::fill_n(out, block.size, operand_value(m_parameter));
    }
    std::string get_formula() const override;
    void emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const override;
    void iterate_children(std::function<void(typename abc_functor_h<F>::entity_interface_type*)> visitor,
                          int depth) override;
    // The functor base part, then the parameter's handle record.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    parameter_t m_parameter;
};

// The value of a variable: the first, and only, entry of the functor base's variable list, where
// the variable is saved and loaded with the base. An empty list (a default instance) evaluates
// with std::out_of_range "Identity functor has no variables", prints "<no_var>" and refuses GPU
// emission.
template <class F>
class identity_functor_h final : public abc_functor_h<F> {
public:
    identity_functor_h() = default;
    explicit identity_functor_h(variable_t variable) : abc_functor_h<F>(std::vector<variable_t>{std::move(variable)}) {}
    identity_functor_h(const identity_functor_h&) = default;

    identity_functor_h* clone() const override { return new identity_functor_h(*this); }
    double evaluate() override;
    // The variable's column.
    void evaluate_block(const evaluation_block& block, double* out) override;
    std::string get_formula() const override;
    void emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const override;
};

// Linear interpolation in the table (m_xs ascending, m_ys as long) at the value x of m_arg,
// holding the end values outside the table: ys[0] for x <= xs[0], the last of ys above the last
// of xs, interpolate_linear inside. A NaN x gives NaN; a table of no abscissae or fewer
// ordinates fails with interpolate_linear's message. The tables are shared with the arrays they
// were made from and with every copy of the node. It has no GPU text.
template <class F>
class linterp_functor_h final : public linear_visits_h<abc_functor_h<F>> {
public:
    linterp_functor_h() = default;
    linterp_functor_h(functor_t<double> arg, array_t<double> xs, array_t<double> ys)
        : m_arg(std::move(arg)), m_xs(std::move(xs)), m_ys(std::move(ys)) {}
    linterp_functor_h(const linterp_functor_h& other);

    linterp_functor_h* clone() const override { return new linterp_functor_h(*this); }
    double evaluate() override;
    // "linterp(" and the text of m_arg, then ")".
    std::string get_formula() const override;
    void iterate_children(std::function<void(typename abc_functor_h<F>::entity_interface_type*)> visitor,
                          int depth) override;
    // The functor base part, m_arg's handle record, then the two array records.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    functor_t<double> m_arg;
    array_t<double> m_xs;
    array_t<double> m_ys;
};

extern template class value_functor_h<functor_t<double>>;
extern template class value_functor_h<functor_t<std::complex<double>>>;
extern template class parameter_functor_h<functor_t<double>>;
extern template class identity_functor_h<functor_t<double>>;
extern template class linterp_functor_h<functor_t<double>>;

}  // namespace ulvane::core::functor
