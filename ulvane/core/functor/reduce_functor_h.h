#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::functor {

// A partial application: the inner real functor m_functor with the variable at each bound
// position i replaced by the hidden variable m_bound_variables[i], whose private cell every
// evaluation first sets to the current value of m_bound_parameters[i]. The node is a functor of
// the inner functor's remaining visible variables, and its value follows the parameters.
//
// It writes its bound cells on every evaluation, so one node is evaluated by one thread at a
// time; a copy has cells of its own. Instantiated in reduce_functor_h.cpp.
template <class F>
class reduce_functor_h final : public linear_visits_h<abc_functor_h<F>> {
public:
    using entity_interface_type = typename abc_functor_h<F>::entity_interface_type;

    // The registry's default instance: an empty inner functor, nothing bound.
    reduce_functor_h() = default;
    // Binds variables[i] of a deep copy of `inner` to parameters[i]: the copy refers to a new
    // hidden variable of the same name in its place. Throws std::invalid_argument unless there
    // are as many parameters as variables.
    reduce_functor_h(const functor_t<double>& inner, const std::vector<variable_t>& variables,
                     std::vector<parameter_t> parameters);
    // A deep copy of the inner functor moved onto fresh unnamed bound cells; parameters by the
    // parameter copy rule.
    reduce_functor_h(const reduce_functor_h& other);

    reduce_functor_h* clone() const override { return new reduce_functor_h(*this); }
    double evaluate() override;
    // "reduce(" + the inner text + ", " and the name of each bound parameter + ")".
    std::string get_formula() const override;
    // The inner functor, then each bound parameter; the bound variables are not members.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The functor base part, the inner functor, the bound variables, the bound parameters. A load
    // refuses a record with unequal numbers of bound variables and parameters.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

    const std::vector<variable_t>& bound_variables() const { return m_bound_variables; }
    const std::vector<parameter_t>& bound_parameters() const { return m_bound_parameters; }

private:
    // Moves the bound positions of m_functor from `sources` to new hidden variables named by
    // `name_of`, which become the bound variables.
    void bind(const std::vector<variable_t>& sources, const std::function<std::string(const variable_t&)>& name_of);

    functor_t<double> m_functor;
    std::vector<variable_t> m_bound_variables;
    std::vector<parameter_t> m_bound_parameters;
};

extern template class reduce_functor_h<functor_t<double>>;

}  // namespace ulvane::core::functor
