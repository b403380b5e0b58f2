#pragma once

// Member definitions of entity_t; included by the .cpp that instantiates each handle type:
//     template class event_dispatcher_t<I, std::shared_ptr>;
//     template class entity_t<I>;
// The parameter type must offer `get_hash_int()`, `assign_implementation(P)` and `getp()->is_fixed()`.
#include <cstdint>
#include <memory>
#include <utility>

#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/entities/replacement_walk.h"
#include "ulvane/core/entities/wiring.h"

namespace ulvane::core {

template <class I>
entity_t<I>::entity_t(std::unique_ptr<I> impl) : entity_t(std::move(impl), unwired_t{}) {
    wire();
}

template <class I>
entity_t<I>::entity_t(std::unique_ptr<I> impl, unwired_t) : event_dispatcher_t<I, std::shared_ptr>(std::move(impl)) {}

template <class I>
void entity_t<I>::wire() {
    if (!this->m_impl) return;
    bind_dependencies();
    bind_settings();
}

template <class I>
entity_t<I>::entity_t(I* impl) : entity_t(std::unique_ptr<I>(impl)) {}

template <class I>
entity_t<I>::entity_t(deep_copy_t, const entity_t& source)
    : entity_t(source.m_impl ? std::unique_ptr<I>(source.m_impl->clone()) : std::unique_ptr<I>()) {}

template <class I>
entity_t<I>* entity_t<I>::clone() const {
    return new entity_t(deep_copy, *this);
}

template <class I>
void entity_t<I>::bind_dependencies() {
    // The binder lives only as long as this call, so it holds its state by reference: one
    // pointer, small enough that the visits copy it without an allocation per member.
    struct binder_state {
        std::weak_ptr<entities::event_dispatcher_i> owner;
        const event_dispatcher_interface_t* self;
    };
    const std::shared_ptr<I> impl = this->m_impl;
    if (!impl) return;
    const binder_state state{impl, this};
    // Depth 0: the direct members.
    impl->iterate_dependencies(
        [&state](entity_interface_type* entity) {
            const auto& [owner, self] = state;
            const auto* peer = dynamic_cast<const event_dispatcher_interface_t*>(entity);
            if (!peer) entities::throw_dependency_dispatcher_is_null();
            if (peer != self) entities::subscribe_to_member(owner, *peer);
        },
        0);
}

template <class I>
void entity_t<I>::bind_settings() {
    const std::weak_ptr<entities::event_dispatcher_i> owner = this->m_impl;
    entity_t::visit_settings([owner](setting_type& setting) { entities::subscribe_to_setting(owner, setting); }, 0);
}

template <class I>
void entity_t<I>::bind_loaded_settings() {
    const std::weak_ptr<entities::event_dispatcher_i> owner = this->m_impl;
    entity_t::visit_settings(
        [owner](setting_type& setting) {
            if (!setting.empty()) entities::subscribe_to_setting(owner, setting);
        },
        0);
}

template <class I>
std::vector<typename entity_t<I>::parameter_type> entity_t<I>::get_parameters() const {
    return get_parameters([](const parameter_type&) { return false; });
}

template <class I>
std::vector<typename entity_t<I>::parameter_type> entity_t<I>::get_parameters(parameter_skip_t skip) const {
    if (!this->m_impl) return {};
    return this->m_impl->collect_parameters(std::move(skip));
}

template <class I>
bool entity_t<I>::has_variable(const variable_type& variable) const {
    return this->m_impl && this->m_impl->has_variable(variable);
}

template <class I>
bool entity_t<I>::has_parameter(const parameter_type& parameter) const {
    const std::uint64_t identity = parameter.get_hash_int();
    const std::shared_ptr<I> impl = this->m_impl;
    if (!impl) return false;
    bool found = false;
    impl->visit_parameters([&](parameter_type& visited) { found = found || visited.get_hash_int() == identity; },
                           false);
    return found;
}

template <class I>
void entity_t<I>::replace_variable(const variable_type& old_variable, variable_type new_variable) {
    if (this->m_impl) this->m_impl->replace_variable(old_variable, std::move(new_variable));
}

template <class I>
void entity_t<I>::replace_parameter(const parameter_type& old_parameter, parameter_type new_parameter) {
    // A sharing copy: `old_parameter` may be one of the handles replaced below, and the old
    // implementation stays alive (its address unused) until the rewiring is done.
    const parameter_type old_copy = old_parameter;
    const std::uint64_t old_identity = old_copy.get_hash_int();
    const std::uint64_t new_identity = new_parameter.get_hash_int();
    const entities::replacement_walk walk(static_cast<const entity_interface_type*>(this));
    if (!walk.first_reach()) return;
    typename entities::replacing_visitor<parameter_type>::call call{entities::replacement_walk::running(), old_identity,
                                                                    &new_parameter};
    if (!walk.visited()) visit_parameters(entities::replacing_visitor<parameter_type>(call), true);
    // For a parameter handle that held the old parameter this is already the new one.
    const std::shared_ptr<I> impl = this->m_impl;
    if (!impl) return;
    impl->iterate_dependencies(
        [&](entity_interface_type* entity) { entity->replace_parameter(old_copy, new_parameter); }, 1);
    if (old_identity == new_identity) return;
    impl->disconnect_from(old_identity);
    const std::weak_ptr<entities::event_dispatcher_i> owner = impl;
    impl->iterate_dependencies(
        [&](entity_interface_type* entity) {
            const auto* peer = dynamic_cast<const event_dispatcher_interface_t*>(entity);
            if (peer && peer->get_hash_int() == new_identity) entities::subscribe_to_member(owner, *peer);
        },
        1);
    // Owners keep lists of their parameters, so a replacement is a change of state for them. A
    // handle that held the old parameter itself now holds the new one, which has not changed.
    if ((call.replacements > 0 || walk.replaced_below()) && impl->identity() != new_identity) {
        const entities::replacement_walk::pause outside_the_walk;
        impl->dispatch(state_changed_event);
    }
}

template <class I>
std::size_t entity_t<I>::count_parameters() const {
    return this->m_impl ? this->m_impl->count_parameters() : 0;
}

template <class I>
void entity_t<I>::randomize_parameters() {
    randomize_parameters([](const parameter_type& parameter) { return parameter.getp()->is_fixed(); });
}

template <class I>
void entity_t<I>::randomize_parameters(parameter_skip_t skip) {
    if (this->m_impl) this->m_impl->randomize_parameters(std::move(skip));
}

template <class I>
std::vector<typename entity_t<I>::variable_type> entity_t<I>::get_variables() const {
    if (!this->m_impl) return {};
    return this->m_impl->get_variables();
}

template <class I>
std::size_t entity_t<I>::count_variables() const {
    return this->m_impl ? this->m_impl->count_variables() : 0;
}

template <class I>
void entity_t<I>::visit_entities(std::function<void(entity_interface_type*)> visitor, int depth) {
    const std::shared_ptr<I> impl = this->m_impl;
    if (!impl) return;
    visitor(this);
    if (depth != 0) impl->iterate_children(std::move(visitor), depth < 0 ? -1 : depth - 1);
}

template <class I>
void entity_t<I>::visit_parameters(std::function<void(parameter_type&)> visitor, bool all) {
    const std::shared_ptr<I> impl = this->m_impl;
    if (!impl) return;
    const auto* replacing = entities::running_replacement(visitor, all);
    if (!replacing) {
        impl->visit_parameters(std::move(visitor), all);
        return;
    }
    // A replacement that the visit of an owner above makes in the members below this handle
    // leaves its own replace_parameter nothing to replace; it is still a change of state here,
    // which every other owner sharing this entity must hear.
    const std::size_t before = replacing->replacements();
    impl->visit_parameters(visitor, all);
    if (replacing->replacements() != before)
        entities::replacement_walk::note_replaced_below(static_cast<const entity_interface_type*>(this));
}

template <class I>
void entity_t<I>::visit_settings(std::function<void(setting_type&)> visitor, int depth) {
    const std::shared_ptr<I> impl = this->m_impl;
    if (!impl) return;
    impl->visit_settings(visitor, 0);
    if (depth == 0) return;
    impl->iterate_children([&visitor](entity_interface_type* entity) { entity->visit_settings(visitor, 0); },
                           depth < 0 ? -1 : depth - 1);
}

template <class I>
void entity_t<I>::visit_variables(std::function<void(variable_type&)> visitor, bool all) {
    const std::shared_ptr<I> impl = this->m_impl;
    if (impl) impl->visit_variables(std::move(visitor), all);
}

}  // namespace ulvane::core
