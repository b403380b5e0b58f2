#pragma once

// Small entities for the tests of the handle templates and the entity bases, over the system's
// own parameter_t: a node that holds parameters, child nodes, variables and settings, and a
// constrained entity ("box") that holds parameters, child boxes and attached constraints. They are
// instantiated the way the system's own handle types are (test_entities_fixture.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/entities/entity_i.h"
#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"

namespace test_entities {

using ulvane::core::constraint_t;
using ulvane::core::entity_t;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using ulvane::core::serialization::input_archive_t;
using ulvane::core::serialization::output_archive_t;

using test_entity_i = ulvane::core::entities::entity_i<parameter_t, variable_t, setting_t>;
using entity_interface = ulvane::core::entity_interface_t<parameter_t, variable_t, setting_t>;

// The events 100 and 101 that a handle dispatches, in order.
struct event_log {
    explicit event_log(const ulvane::core::event_dispatcher_interface_t& handle)
        : state(handle.bind(ulvane::core::state_changed_event, [this] { events.push_back(100); })),
          value(handle.bind(ulvane::core::value_changed_event, [this] { events.push_back(101); })) {}
    std::vector<int> events;
    ulvane::core::scoped_connection_t state, value;
};

// A free parameter constructed with this value (and so with the initial limits of that value).
parameter_t make_parameter(std::string name, double value = 0.0);
// Writes the raw value without any test, announcing it as 101.
void set_raw(parameter_t parameter, double value);

class node_t;

// A composite entity. Its copy shares parameters and settings and deep-copies its child nodes.
// It counts its reactions and keeps two test caches: one cleared by 100, one by 101, each after
// the entity base's own reaction (as the system's constrained entities order theirs).
class node_h : public test_entity_i {
public:
    node_h();
    node_h(const node_h& other);
    node_h* clone() const override { return new node_h(*this); }

    void on_state_changed() override;
    void on_value_changed() override;
    void iterate_children(std::function<void(entity_interface*)> visitor, int depth) override;
    void visit_settings(std::function<void(setting_t&)> visitor, int depth) override;
    void visit_variables(std::function<void(variable_t&)> visitor, bool all) override;
    void save(output_archive_t& ar, std::uint32_t version) const override;
    void load(input_archive_t& ar, std::uint32_t version) override;

    std::vector<parameter_t> m_parameters;
    std::vector<node_t> m_children;
    std::vector<variable_t> m_variables;
    setting_t m_notes;
    std::vector<setting_t> m_extra_settings;

    int state_changes = 0;
    int value_changes = 0;
    bool structure_cache_valid = true;
    bool value_cache_valid = true;
    int iterations = 0;  // calls of iterate_children: shows whether a count was recomputed
};

class node_t : public entity_t<node_h> {
public:
    using entity_t::entity_t;
    // A node around a new implementation that holds these members, wired as any new implementation.
    static node_t make(std::vector<parameter_t> parameters = {}, std::vector<node_t> children = {},
                       std::vector<variable_t> variables = {});

    node_t* clone() const override { return new node_t(ulvane::core::deep_copy, *this); }
    node_h& h() const { return *m_impl; }
};

class box_t;

// A constrained entity over parameters and child boxes. Its copy shares the parameters and
// deep-copies the children (the base gives it shared "Name" and "Notes" and no constraints).
class box_h : public ulvane::core::entities::constrained_entity_i {
public:
    box_h() = default;
    box_h(const box_h& other);
    box_h* clone() const override { return new box_h(*this); }

    void iterate_children(std::function<void(entity_interface*)> visitor, int depth) override;
    // The constrained part, then the parameters and the children.
    void save(output_archive_t& ar, std::uint32_t version) const override;
    void load(input_archive_t& ar, std::uint32_t version) override;

    // Attaches a constraint under a key.
    void attach(std::uint64_t key, constraint_t constraint) { constraint_map().insert_or_assign(key, constraint); }
    std::size_t constraint_count() { return constraint_map().size(); }

    std::vector<parameter_t> m_parameters;
    std::vector<box_t> m_children;
};

class box_t : public ulvane::core::constrained_entity_t<box_h> {
public:
    using constrained_entity_t::constrained_entity_t;
    static box_t make(std::vector<parameter_t> parameters = {}, std::vector<box_t> children = {});

    box_t* clone() const override { return new box_t(ulvane::core::deep_copy, *this); }
    box_h& h() const { return *m_impl; }
};

// Registers the setting, constraint and parameter classes and the two test classes.
void register_test_entities();

}  // namespace test_entities

extern template class ulvane::core::event_dispatcher_t<test_entities::node_h, std::shared_ptr>;
extern template class ulvane::core::entity_t<test_entities::node_h>;
extern template class ulvane::core::event_dispatcher_t<test_entities::box_h, std::shared_ptr>;
extern template class ulvane::core::entity_t<test_entities::box_h>;
extern template class ulvane::core::constrained_entity_t<test_entities::box_h>;
