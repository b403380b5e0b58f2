#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace ulvane::core {

// The entity-tree view of a handle, over the system's parameter, variable and setting handles
// (P = parameter_t, V = variable_t, S = setting_t). Visitors are taken by value; a depth below
// 0 means all levels, n > 0 this level and n - 1 below, 0 this level only.
template <class P, class V, class S>
class entity_interface_t {
public:
    using parameter_skip_t = std::function<bool(const P&)>;

    virtual ~entity_interface_t() = default;

    virtual std::vector<P> get_parameters() const = 0;
    virtual std::vector<P> get_parameters(parameter_skip_t skip) const = 0;
    virtual bool has_variable(const V& variable) const = 0;
    virtual bool has_parameter(const P& parameter) const = 0;
    virtual void replace_variable(const V& old_variable, V new_variable) = 0;
    virtual void replace_parameter(const P& old_parameter, P new_parameter) = 0;
    virtual std::size_t count_parameters() const = 0;
    virtual void randomize_parameters() = 0;
    virtual void randomize_parameters(parameter_skip_t skip) = 0;
    virtual std::vector<V> get_variables() const = 0;
    virtual std::size_t count_variables() const = 0;
    virtual void visit_entities(std::function<void(entity_interface_t*)> visitor, int depth) = 0;
    virtual void visit_parameters(std::function<void(P&)> visitor, bool all) = 0;
    virtual void visit_settings(std::function<void(S&)> visitor, int depth) = 0;
    virtual void visit_variables(std::function<void(V&)> visitor, bool all) = 0;
};

}  // namespace ulvane::core
