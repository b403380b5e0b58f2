#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ulvane/core/entities/entity_interface_t.h"
#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::entities {

// Base of every entity implementation, over the parameter, variable and setting handles
// (parameter_t, variable_t, setting_t in the system). It gives the generic tree operations the
// handles forward to, the cached counts, and the link to the Python object that wraps the entity.
//
// A class with members names them in `iterate_children` only; every traversal goes through it.
// P must offer `visit_parameters(visitor, all)`, `get_hash_int()`, and a free function
// `randomize_parameter(P&, int seed)` found by argument-dependent lookup.
//
// The member definitions live in entity_i_impl.h, instantiated once per argument list.
template <class P, class V, class S>
class entity_i : public event_dispatcher_i {
public:
    using parameter_type = P;
    using variable_type = V;
    using setting_type = S;
    using entity_interface_type = core::entity_interface_t<P, V, S>;
    using parameter_skip_t = std::function<bool(const P&)>;

    entity_i() = default;
    // A copy starts afresh: its own dispatcher, no Python object, invalid counts.
    entity_i(const entity_i& other);
    entity_i& operator=(const entity_i&) = delete;
    ~entity_i() override;

    // Own event 100: both counts become invalid, then the Python hook "on_state_changed".
    void on_state_changed() override;
    // Own event 101: the Python hook "on_value_changed"; no cache is touched.
    void on_value_changed() override;
    entity_i* clone() const override = 0;

    virtual bool has_variable(const V& variable);
    // The visible variables, one per value cell, in first-seen order.
    virtual std::vector<V> get_variables();
    virtual void replace_variable(const V& old_variable, V new_variable);
    // Visits the members and their members (depth 1); a parameter may be reached more than once.
    virtual void visit_parameters(std::function<void(P&)> visitor, bool all);
    virtual void visit_variables(std::function<void(V&)> visitor, bool all);
    // The base has no settings: depth 0 visits nothing, otherwise the members' own settings.
    virtual void visit_settings(std::function<void(S&)> visitor, int depth);
    // Calls `visit_entities(visitor, depth)` on each member handle, in member order.
    virtual void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth);
    // The members whose events 100 and 101 this entity hears, which its handle subscribes it to
    // and rewires after a replacement, and through which a functor collects its variables: its
    // children. A node that hears a long list of members through one relay entity (which is no
    // child, and answers for their variables) presents the relay in their place.
    virtual void iterate_dependencies(std::function<void(entity_interface_type*)> visitor, int depth) {
        iterate_children(std::move(visitor), depth);
    }
    virtual void save(serialization::output_archive_t& ar, std::uint32_t version) const = 0;
    virtual void load(serialization::input_archive_t& ar, std::uint32_t version) = 0;
    // Attaches a Python object (one reference held), replacing the previous one; null detaches.
    virtual void set_py_object(PyObject* object);
    virtual void release_py_object();

    std::size_t count_parameters();
    std::size_t count_variables();
    // The distinct parameters that `skip` does not accept, in first-seen order.
    std::vector<P> collect_parameters(parameter_skip_t skip);
    // Draws one seed per visited parameter that `skip` does not accept and randomizes it.
    void randomize_parameters(parameter_skip_t skip);

    PyObject* py_object() const { return m_python_object; }

protected:
    void invalidate_counts();
    // The visits of a node whose members are expressions: each member's own visit, once per
    // member, reaches everything below it. The two-level rule of the base reaches the members'
    // members again at every level, which for a chain of nodes grows like the Fibonacci numbers
    // with its depth.
    void visit_each_member_parameters(const std::function<void(P&)>& visitor, bool all);
    void visit_each_member_variables(const std::function<void(V&)>& visitor, bool all);
    // The attached object's method `name`; a failure is held back while an event travels.
    void call_python_hook(const char* name) const;

private:
    std::size_t m_parameter_count = 0;
    std::size_t m_variable_count = 0;
    bool m_parameter_count_valid = false;
    bool m_variable_count_valid = false;
    PyObject* m_python_object = nullptr;
};

}  // namespace ulvane::core::entities
