/*
 * Implements the tree queries of an entity on top of one primitive, iterate_children, which is
 * empty here and which a class with members overrides. The visits hand a visitor to the members it
 * presents, and the searches, collections, replacement and randomizing are visits with a suitable
 * lambda. Counts come from the collected lists and are cached until a state change clears them.
 * Both events end in a hook on the attached Python object, whose reference is released on
 * destruction.
 */
#pragma once

// Member definitions of entity_i; included by the one .cpp that instantiates each argument list.
#include <climits>
#include <cstdint>
#include <random>
#include <unordered_set>
#include <utility>

#include "ulvane/core/entities/entity_i.h"
#include "ulvane/core/entities/python_hooks.h"

namespace ulvane::core::entities {

// Only the base is copied; the members take their default initializers. Copying m_python_object as
// well would leave two entities releasing the one reference that was taken.
template <class P, class V, class S>
entity_i<P, V, S>::entity_i(const entity_i& other) : event_dispatcher_i(other) {}

template <class P, class V, class S>
entity_i<P, V, S>::~entity_i() {
    release_python_object(m_python_object);
}

template <class P, class V, class S>
void entity_i<P, V, S>::invalidate_counts() {
    m_parameter_count_valid = false;
    m_variable_count_valid = false;
}

template <class P, class V, class S>
void entity_i<P, V, S>::call_python_hook(const char* name) const {
    run_python_hook(m_python_object, name);
}

template <class P, class V, class S>
void entity_i<P, V, S>::on_state_changed() {
    // The counts are cleared before the hook runs, so that Python code asking for a count from
    // inside it gets a fresh one.
    invalidate_counts();
    call_python_hook("on_state_changed");
}

template <class P, class V, class S>
void entity_i<P, V, S>::on_value_changed() {
    call_python_hook("on_value_changed");
}

template <class P, class V, class S>
void entity_i<P, V, S>::iterate_children(std::function<void(entity_interface_type*)>, int) {}

template <class P, class V, class S>
void entity_i<P, V, S>::visit_parameters(std::function<void(P&)> visitor, bool all) {
    iterate_children([&visitor, all](entity_interface_type* entity) { entity->visit_parameters(visitor, all); }, 1);
}

template <class P, class V, class S>
void entity_i<P, V, S>::visit_variables(std::function<void(V&)> visitor, bool all) {
    iterate_children([&visitor, all](entity_interface_type* entity) { entity->visit_variables(visitor, all); }, 1);
}

template <class P, class V, class S>
void entity_i<P, V, S>::visit_each_member_parameters(const std::function<void(P&)>& visitor, bool all) {
    iterate_children([&visitor, all](entity_interface_type* member) { member->visit_parameters(visitor, all); }, 0);
}

template <class P, class V, class S>
void entity_i<P, V, S>::visit_each_member_variables(const std::function<void(V&)>& visitor, bool all) {
    iterate_children([&visitor, all](entity_interface_type* member) { member->visit_variables(visitor, all); }, 0);
}

template <class P, class V, class S>
void entity_i<P, V, S>::visit_settings(std::function<void(S&)> visitor, int depth) {
    if (depth == 0) return;
    // Depth 2 becomes 1 here, which reaches the members and their members; depth 1 becomes 0, the
    // members alone; a negative depth stays -1, all levels. Each entity reached is asked with
    // depth 0 because this walk already does the descending.
    iterate_children([&visitor](entity_interface_type* entity) { entity->visit_settings(visitor, 0); },
                     depth < 0 ? -1 : depth - 1);
}

template <class P, class V, class S>
bool entity_i<P, V, S>::has_variable(const V& variable) {
    bool found = false;
    // The visitor cannot stop the walk; after a match it merely skips further comparisons.
    visit_variables([&](V& visited) { found = found || visited.same_as(variable); }, false);
    return found;
}

template <class P, class V, class S>
std::vector<V> entity_i<P, V, S>::get_variables() {
    // Room is made at the first variable: most entities of a large model (its parameters) have none.
    std::vector<V> variables;
    visit_variables(
        [&variables](V& visited) {
            if (!visited.visible()) return;
            // A linear search by cell: visits a, b, a give {a, b}.
            for (const V& seen : variables)
                if (seen.same_as(visited)) return;
            if (variables.empty()) variables.reserve(5);
            variables.push_back(visited);
        },
        false);
    return variables;
}

template <class P, class V, class S>
void entity_i<P, V, S>::replace_variable(const V& old_variable, V new_variable) {
    // The old cell is kept alive for the comparisons even if `old_variable` is itself replaced.
    const V old_copy = old_variable;
    visit_variables(
        [&](V& visited) {
            if (visited.same_as(old_copy)) visited = new_variable;
        },
        true);
}

template <class P, class V, class S>
std::size_t entity_i<P, V, S>::count_variables() {
    if (!m_variable_count_valid) {
        m_variable_count = get_variables().size();
        // Set only after the count is stored, so an exception during the collection leaves the
        // cache invalid. Once set, the count stands until invalidate_counts, whatever happens to
        // the tree.
        m_variable_count_valid = true;
    }
    return m_variable_count;
}

template <class P, class V, class S>
std::vector<P> entity_i<P, V, S>::collect_parameters(parameter_skip_t skip) {
    std::vector<P> parameters;
    parameters.reserve(32);
    std::unordered_set<std::uint64_t> seen(8);
    seen.max_load_factor(1.0f);
    visit_parameters(
        [&](P& visited) {
            if (skip(visited)) return;
            // Identity is the hash integer: insert reports true only the first time a value
            // appears. Visits p, q, p with q skipped give {p}, and q never enters the set.
            if (seen.insert(visited.get_hash_int()).second) parameters.push_back(visited);
        },
        false);
    return parameters;
}

template <class P, class V, class S>
std::size_t entity_i<P, V, S>::count_parameters() {
    if (!m_parameter_count_valid) {
        m_parameter_count = collect_parameters([](const P&) { return false; }).size();
        m_parameter_count_valid = true;
    }
    return m_parameter_count;
}

template <class P, class V, class S>
void entity_i<P, V, S>::randomize_parameters(parameter_skip_t skip) {
    std::random_device device;
    std::mt19937 engine(device());
    std::uniform_int_distribution<int> seeds(INT_MIN, INT_MAX);
    visit_parameters(
        [&](P& visited) {
            // Repeats are not filtered as in collect_parameters: a parameter reached twice draws
            // two seeds and is randomized twice. A skipped one draws none. The engine is seeded
            // afresh on each call, so the caller cannot reproduce a run.
            if (!skip(visited)) randomize_parameter(visited, seeds(engine));
        },
        false);
}

template <class P, class V, class S>
void entity_i<P, V, S>::set_py_object(PyObject* object) {
    attach_python_object(m_python_object, object);
}

template <class P, class V, class S>
void entity_i<P, V, S>::release_py_object() {
    release_python_object(m_python_object);
}

}  // namespace ulvane::core::entities
