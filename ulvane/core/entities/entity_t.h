#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "ulvane/core/entities/deep_copy.h"
#include "ulvane/core/entities/entity_interface_t.h"
#include "ulvane/core/entities/eventdispatchert.h"

namespace ulvane::core {

// The entity-level handle over an implementation I that derives entity_i. A handle that takes
// over a new implementation (construction, deep copy, clone, load) wires it: it subscribes the
// implementation to events 100 and 101 of its direct members and to event 101 of its own
// settings. Sharing copies, moves and assignments never rewire. On an empty handle the entity
// operations return empty results.
//
// The member definitions live in entity_t_impl.h; each handle type instantiates them once.
template <class I>
class entity_t
    : public entity_interface_t<typename I::parameter_type, typename I::variable_type, typename I::setting_type>,
      public event_dispatcher_t<I, std::shared_ptr> {
public:
    using parameter_type = typename I::parameter_type;
    using variable_type = typename I::variable_type;
    using setting_type = typename I::setting_type;
    using entity_interface_type = entity_interface_t<parameter_type, variable_type, setting_type>;
    using parameter_skip_t = typename entity_interface_type::parameter_skip_t;

    entity_t() = default;
    explicit entity_t(std::unique_ptr<I> impl);
    explicit entity_t(I* impl);
    // Clones the source's implementation and wires the clone; an empty source gives an empty handle.
    entity_t(deep_copy_t, const entity_t& source);
    entity_t(const entity_t&) = default;
    entity_t(entity_t&&) noexcept = default;
    entity_t& operator=(const entity_t&) = default;
    entity_t& operator=(entity_t&&) noexcept = default;
    ~entity_t() override = default;

    std::vector<parameter_type> get_parameters() const override;
    std::vector<parameter_type> get_parameters(parameter_skip_t skip) const override;
    bool has_variable(const variable_type& variable) const override;
    bool has_parameter(const parameter_type& parameter) const override;
    void replace_variable(const variable_type& old_variable, variable_type new_variable) override;
    void replace_parameter(const parameter_type& old_parameter, parameter_type new_parameter) override;
    std::size_t count_parameters() const override;
    // Skips the fixed parameters.
    void randomize_parameters() override;
    void randomize_parameters(parameter_skip_t skip) override;
    std::vector<variable_type> get_variables() const override;
    std::size_t count_variables() const override;
    void visit_entities(std::function<void(entity_interface_type*)> visitor, int depth) override;
    void visit_parameters(std::function<void(parameter_type&)> visitor, bool all) override;
    void visit_settings(std::function<void(setting_type&)> visitor, int depth) override;
    void visit_variables(std::function<void(variable_type&)> visitor, bool all) override;

    // A new handle around a wired clone of the implementation (empty for an empty handle).
    entity_t* clone() const override;

    // The subscriptions below hand the implementation its weak reference, so that they and those it
    // makes later track it (event_dispatcher_i); one with nothing to subscribe to, as a free
    // parameter, is handed nothing.
    //
    // Subscribes the implementation to events 100 and 101 of each direct member, once per member.
    void bind_dependencies();
    // Subscribes the implementation to event 101 of each of its own settings, once per setting;
    // a setting's 101 comes out of the implementation as 100.
    void bind_settings();
    // As bind_settings, passing over the settings that have no implementation: a record read from
    // an archive holds a setting that was saved empty as an empty handle, with nothing to subscribe to.
    void bind_loaded_settings();

protected:
    // For the handles that fill caches of the implementation they take over: it is wired only once
    // they are done (wire), since from then on a member's event may reach it on any thread.
    struct unwired_t {};
    entity_t(std::unique_ptr<I> impl, unwired_t);
    // bind_dependencies, then bind_settings.
    void wire();
};

}  // namespace ulvane::core
