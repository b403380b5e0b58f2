/*
 * Defines how a handle takes over an implementation and how its calls are passed on. Each
 * constructor here ends up in the one taking unwired_t, which fills the parameter list; the public
 * ones then wire the implementation, and clone follows the same route through the deep copy. The
 * operations shared by both interface views go to entity_t<I>. Name, notes and constraints go
 * straight to the implementation, each after its own test for an empty handle.
 */
#pragma once

// Member definitions of constrained_entity_t; included by the .cpp that instantiates each handle
// type, with entity_t_impl.h:
//     template class event_dispatcher_t<I, std::shared_ptr>;
//     template class entity_t<I>;
//     template class constrained_entity_t<I>;
#include <utility>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/entities/constrained_entity_t.h"

namespace ulvane::core {

// Delegation completes before the body runs, so the parameter list is already filled when wire()
// is called. A derived class that starts from the unwired_t constructor has to call wire() itself.
template <class I>
constrained_entity_t<I>::constrained_entity_t(std::unique_ptr<I> impl)
    : constrained_entity_t(std::move(impl), unwired_t{}) {
    this->wire();
}

template <class I>
constrained_entity_t<I>::constrained_entity_t(std::unique_ptr<I> impl, unwired_t)
    : entity_t<I>(std::move(impl), unwired_t{}) {
    // The test is on m_impl because the argument has been moved from by now. A null implementation
    // is accepted and gives an empty handle.
    if (this->m_impl) this->m_impl->update_parameter_cache();
}

// Takes ownership of the pointer, which must come from `new` and have no other owner. Null gives
// an empty handle.
template <class I>
constrained_entity_t<I>::constrained_entity_t(I* impl) : constrained_entity_t(std::unique_ptr<I>(impl)) {}

// Delegates to the public constructor, so the clone gets its own parameter list and wiring instead
// of relying on the source's. Both arms of the conditional are spelled as unique_ptr to give it a
// single type.
template <class I>
constrained_entity_t<I>::constrained_entity_t(deep_copy_t, const constrained_entity_t& source)
    : constrained_entity_t(source.m_impl ? std::unique_ptr<I>(source.m_impl->clone()) : std::unique_ptr<I>()) {}

template <class I>
constrained_entity_t<I>* constrained_entity_t<I>::clone() const {
    // The caller owns the returned handle. The object made is exactly a constrained_entity_t<I>,
    // so a class derived from this one needs its own override to be cloned as itself.
    return new constrained_entity_t(deep_copy, *this);
}

// Both bases declare this operation, and the single override here serves calls through either
// view. The same holds for the forwarding methods that follow. The qualified call matters: without
// `entity_t<I>::` the method would call itself without end.
template <class I>
std::vector<parameter_t> constrained_entity_t<I>::get_parameters() const {
    return entity_t<I>::get_parameters();
}

template <class I>
std::vector<parameter_t> constrained_entity_t<I>::get_parameters(parameter_skip_t skip) const {
    return entity_t<I>::get_parameters(std::move(skip));
}

template <class I>
bool constrained_entity_t<I>::has_variable(const variable_t& variable) const {
    return entity_t<I>::has_variable(variable);
}

template <class I>
bool constrained_entity_t<I>::has_parameter(const parameter_t& parameter) const {
    return entity_t<I>::has_parameter(parameter);
}

// The replacement arrives by value so that it can be moved into the base call.
template <class I>
void constrained_entity_t<I>::replace_variable(const variable_t& old_variable, variable_t new_variable) {
    entity_t<I>::replace_variable(old_variable, std::move(new_variable));
}

template <class I>
void constrained_entity_t<I>::replace_parameter(const parameter_t& old_parameter, parameter_t new_parameter) {
    entity_t<I>::replace_parameter(old_parameter, std::move(new_parameter));
}

template <class I>
std::size_t constrained_entity_t<I>::count_parameters() const {
    return entity_t<I>::count_parameters();
}

template <class I>
void constrained_entity_t<I>::randomize_parameters() {
    entity_t<I>::randomize_parameters();
}

template <class I>
void constrained_entity_t<I>::randomize_parameters(parameter_skip_t skip) {
    entity_t<I>::randomize_parameters(std::move(skip));
}

template <class I>
std::vector<variable_t> constrained_entity_t<I>::get_variables() const {
    return entity_t<I>::get_variables();
}

template <class I>
std::size_t constrained_entity_t<I>::count_variables() const {
    return entity_t<I>::count_variables();
}

template <class I>
void constrained_entity_t<I>::visit_entities(std::function<void(entity_interface_type*)> visitor, int depth) {
    entity_t<I>::visit_entities(std::move(visitor), depth);
}

template <class I>
void constrained_entity_t<I>::visit_parameters(std::function<void(parameter_t&)> visitor, bool all) {
    entity_t<I>::visit_parameters(std::move(visitor), all);
}

template <class I>
void constrained_entity_t<I>::visit_settings(std::function<void(setting_t&)> visitor, int depth) {
    entity_t<I>::visit_settings(std::move(visitor), depth);
}

template <class I>
void constrained_entity_t<I>::visit_variables(std::function<void(variable_t&)> visitor, bool all) {
    entity_t<I>::visit_variables(std::move(visitor), all);
}

template <class I>
void constrained_entity_t<I>::visit_constraints(std::function<bool(constraint_t&)> visitor) {
    // The local shared_ptr keeps the implementation alive until the walk ends, even if the visitor
    // resets or reassigns this handle. On an empty handle the visitor is not called.
    const std::shared_ptr<I> impl = this->m_impl;
    if (impl) impl->visit_constraints(std::move(visitor));
}

// An empty handle and an entity whose name is empty give the same answer, so this cannot be used
// to tell them apart.
template <class I>
std::string constrained_entity_t<I>::get_name() const {
    return this->m_impl ? this->m_impl->name_setting().get_string_value() : std::string();
}

template <class I>
std::string constrained_entity_t<I>::get_notes() const {
    return this->m_impl ? this->m_impl->notes_setting().get_string_value() : std::string();
}

// On an empty handle the text is dropped; it is not kept for an implementation assigned later.
template <class I>
void constrained_entity_t<I>::set_name(std::string name) {
    if (this->m_impl) this->m_impl->name_setting().set_string_value(std::move(name));
}

template <class I>
void constrained_entity_t<I>::set_notes(std::string notes) {
    if (this->m_impl) this->m_impl->notes_setting().set_string_value(std::move(notes));
}

}  // namespace ulvane::core
