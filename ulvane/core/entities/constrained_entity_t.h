#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/entities/constrained_entity_interface_t.h"
#include "ulvane/core/entities/entity_t.h"

namespace ulvane::core {

// The handle of an entity with "Name", "Notes" and constraints, over an implementation I that
// derives constrained_entity_i. It carries two entity_interface_t views (through
// constrained_entity_interface_t and through entity_t<I>) whose operations are the same; visitors
// are handed the entity_t<I> one. Taking over a new implementation fills the implementation's
// parameter list, then wires it as entity_t<I> does.
//
// The member definitions live in constrained_entity_t_impl.h; each handle type instantiates them
// once, beside entity_t<I> and event_dispatcher_t<I, std::shared_ptr>.
template <class I>
class constrained_entity_t : public constrained_entity_interface_t, public entity_t<I> {
public:
    using typename entity_t<I>::entity_interface_type;
    using typename entity_t<I>::parameter_skip_t;

    constrained_entity_t() = default;
    explicit constrained_entity_t(std::unique_ptr<I> impl);
    explicit constrained_entity_t(I* impl);
    // Clones the source's implementation and wires the clone; an empty source gives an empty handle.
    constrained_entity_t(deep_copy_t, const constrained_entity_t& source);
    constrained_entity_t(const constrained_entity_t&) = default;
    constrained_entity_t(constrained_entity_t&&) noexcept = default;
    constrained_entity_t& operator=(const constrained_entity_t&) = default;
    constrained_entity_t& operator=(constrained_entity_t&&) noexcept = default;
    ~constrained_entity_t() override = default;

    std::vector<parameter_t> get_parameters() const override;
    std::vector<parameter_t> get_parameters(parameter_skip_t skip) const override;
    bool has_variable(const variable_t& variable) const override;
    bool has_parameter(const parameter_t& parameter) const override;
    void replace_variable(const variable_t& old_variable, variable_t new_variable) override;
    void replace_parameter(const parameter_t& old_parameter, parameter_t new_parameter) override;
    std::size_t count_parameters() const override;
    void randomize_parameters() override;
    void randomize_parameters(parameter_skip_t skip) override;
    std::vector<variable_t> get_variables() const override;
    std::size_t count_variables() const override;
    void visit_entities(std::function<void(entity_interface_type*)> visitor, int depth) override;
    void visit_parameters(std::function<void(parameter_t&)> visitor, bool all) override;
    void visit_settings(std::function<void(setting_t&)> visitor, int depth) override;
    void visit_variables(std::function<void(variable_t&)> visitor, bool all) override;

    void visit_constraints(std::function<bool(constraint_t&)> visitor) override;
    std::string get_name() const override;
    std::string get_notes() const override;
    void set_name(std::string name) override;
    void set_notes(std::string notes) override;

    // A new handle around a wired clone of the implementation (empty for an empty handle).
    constrained_entity_t* clone() const override;

protected:
    using typename entity_t<I>::unwired_t;
    // Fills the implementation's parameter list and leaves the wiring to the caller.
    constrained_entity_t(std::unique_ptr<I> impl, unwired_t);
};

}  // namespace ulvane::core
