#pragma once

// Small entities for the tests of the handle templates and the entity base: a free-parameter-like
// handle, and a node that holds parameters, child nodes, variables and settings. They are
// instantiated the way the system's own handle types are (test_entities_fixture.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/entities/entity_i.h"
#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"

namespace test_entities {

using ulvane::core::entity_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using ulvane::core::serialization::input_archive_t;
using ulvane::core::serialization::output_archive_t;

class test_parameter_t;
using test_entity_i = ulvane::core::entities::entity_i<test_parameter_t, variable_t, setting_t>;
using entity_interface = ulvane::core::entity_interface_t<test_parameter_t, variable_t, setting_t>;

class abc_test_parameter_i : public test_entity_i {
public:
    abc_test_parameter_i* clone() const override = 0;
    virtual bool is_fixed() const = 0;
};

// A free parameter: a name, a value that announces its writes as 101, a fixed flag, a visibility.
class test_parameter_h : public abc_test_parameter_i {
public:
    explicit test_parameter_h(std::string name = {}, double value = 0.0) : m_name(std::move(name)), m_value(value) {}
    test_parameter_h* clone() const override { return new test_parameter_h(*this); }
    bool is_fixed() const override { return m_fixed; }
    void save(output_archive_t& ar, std::uint32_t version) const override;
    void load(input_archive_t& ar, std::uint32_t version) override;

    void set_value(double value) {
        m_value = value;
        dispatch(ulvane::core::value_changed_event);
    }

    std::string m_name;
    double m_value;
    bool m_fixed = false;
    bool m_visible = true;
    std::vector<int> m_seeds;  // seeds handed to randomize_parameter
};

// Shared by copies and by clone, as free parameters are; visits itself.
class test_parameter_t : public entity_t<abc_test_parameter_i> {
public:
    using entity_t::entity_t;
    static test_parameter_t make(std::string name, double value = 0.0);

    test_parameter_t* clone() const override { return new test_parameter_t(*this); }
    void visit_parameters(std::function<void(test_parameter_t&)> visitor, bool all) override;
    void assign_implementation(test_parameter_t other) { set_shared(other.get_shared()); }

    test_parameter_h& h() const { return static_cast<test_parameter_h&>(*m_impl); }
};

void randomize_parameter(test_parameter_t& parameter, int seed);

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

    std::vector<test_parameter_t> m_parameters;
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
    static node_t make(std::vector<test_parameter_t> parameters = {}, std::vector<node_t> children = {},
                       std::vector<variable_t> variables = {});

    node_t* clone() const override { return new node_t(ulvane::core::deep_copy, *this); }
    node_h& h() const { return *m_impl; }
};

// Registers the two test classes for the archive tests.
void register_test_entities();

}  // namespace test_entities

extern template class ulvane::core::entities::entity_i<test_entities::test_parameter_t, ulvane::core::variable_t,
                                                       ulvane::core::setting_t>;
extern template class ulvane::core::event_dispatcher_t<test_entities::abc_test_parameter_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<test_entities::abc_test_parameter_i>;
extern template class ulvane::core::event_dispatcher_t<test_entities::node_h, std::shared_ptr>;
extern template class ulvane::core::entity_t<test_entities::node_h>;
