/*
 * Fixes some variables of a real functor to parameters by giving the functor private cells and
 * writing the parameter values into them before each evaluation. Both the binding constructor and
 * the copy constructor work on a deep copy of the inner functor and pass it through bind, which
 * swaps the source variables for hidden ones. The bound variables and bound parameters are
 * parallel lists: equal length and equal order are what evaluation, saving and loading rely on.
 */
#include "ulvane/core/functor/reduce_functor_h.h"

#include <sstream>
#include <stdexcept>
#include <utility>

#include "ulvane/core/functor/node_text.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::core::functor {

namespace {

std::string count_mismatch(const char* what, std::size_t variables, std::size_t parameters) {
    return std::string(what) + ": " + std::to_string(variables) + " bound variables but " + std::to_string(parameters) +
           " bound parameters";
}

}  // namespace

template <class F>
reduce_functor_h<F>::reduce_functor_h(const functor_t<double>& inner, const std::vector<variable_t>& variables,
                                      std::vector<parameter_t> parameters)
    : m_functor(deep_copy, inner), m_bound_parameters(std::move(parameters)) {
    // This must precede bind and any evaluation, since evaluate() indexes the parameters by the
    // position of the variable.
    if (variables.size() != m_bound_parameters.size())
        throw std::invalid_argument(count_mismatch("reduce", variables.size(), m_bound_parameters.size()));
    bind(variables, [](const variable_t& source) { return source.name(); });
}

template <class F>
reduce_functor_h<F>::reduce_functor_h(const reduce_functor_h& other)
    : linear_visits_h<abc_functor_h<F>>(other), m_functor(deep_copy, other.m_functor) {
    m_bound_parameters.reserve(other.m_bound_parameters.size());
    for (const parameter_t& parameter : other.m_bound_parameters) m_bound_parameters.emplace_back(deep_copy, parameter);
    // The copied inner functor is still written in terms of the other node's bound variables, so
    // those are the sources to replace. Without this step, evaluating the copy would write the
    // cells of the original.
    bind(other.m_bound_variables, [](const variable_t&) { return std::string(); });
}

template <class F>
void reduce_functor_h<F>::bind(const std::vector<variable_t>& sources,
                               const std::function<std::string(const variable_t&)>& name_of) {
    m_bound_variables.reserve(sources.size());
    for (const variable_t& source : sources) {
        variable_t bound(name_of(source));
        bound.set_visible(false);
        // The inner functor and m_bound_variables must end up with the same new variable, because
        // set_value on the list entry is how a parameter's value reaches the functor.
        m_functor.replace_variable(source, bound);
        m_bound_variables.push_back(std::move(bound));
    }
}

template <class F>
double reduce_functor_h<F>::evaluate() {
    // All cells are written before the inner functor runs. For an inner x + y with y bound to a
    // parameter of value 3, the cell of y becomes 3, and x = 2 then gives 5. Parameters are read
    // afresh each time, so a changed one takes effect at the next evaluation.
    for (std::size_t i = 0; i < m_bound_variables.size(); ++i)
        m_bound_variables[i].set_value(operand_value(m_bound_parameters[i]));
    return operand_value(m_functor);
}

template <class F>
std::string reduce_functor_h<F>::get_formula() const {
    std::ostringstream out;
    out << "reduce(";
    write_operand(out, m_functor, parameter_name_writer());
    for (const parameter_t& parameter : m_bound_parameters) out << ", " << parameter.getp()->get_name();
    out << ")";
    return out.str();
}

template <class F>
void reduce_functor_h<F>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    m_functor.visit_entities(visitor, depth);
    for (parameter_t& parameter : m_bound_parameters) parameter.visit_entities(visitor, depth);
}

template <class F>
void reduce_functor_h<F>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_base_part<abc_functor_h<F>>(ar, *this);
    serialization::save_functor_t(ar, m_functor);
    serialization::save_vector(ar, m_bound_variables);
    serialization::save_parameter_vector(ar, m_bound_parameters);
}

template <class F>
void reduce_functor_h<F>::load(serialization::input_archive_t& ar, std::uint32_t) {
    // The reads follow the order of the writes in save(). There is no call to bind here: the
    // loaded inner functor has to refer already to the loaded bound variables, whose cells
    // evaluate() sets.
    serialization::load_base_part<abc_functor_h<F>>(ar, *this);
    serialization::load_functor_t(ar, m_functor);
    serialization::load_vector(ar, m_bound_variables);
    serialization::load_parameter_vector(ar, m_bound_parameters);
    if (m_bound_variables.size() != m_bound_parameters.size())
        throw std::runtime_error(
            count_mismatch("reduce functor record", m_bound_variables.size(), m_bound_parameters.size()));
}

template class reduce_functor_h<functor_t<double>>;

}  // namespace ulvane::core::functor
