/*
 * Gives the test node and box their copying, event reactions, traversal and archiving, and
 * generates the handle templates' code for both. A tree is built bottom up: `make` fills an
 * implementation with parameters and finished children, then wraps it in a handle. Visits go the
 * other way, from a node or box through its parameters and then its children. Saving and loading
 * walk the same members in one fixed order, so a change to either side needs the same change in
 * the other.
 */
#include "core/entities/test_entities.h"
#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/entities/handle_record.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/handlers.h"

// These match the extern template declarations in the header; units that include only the header
// link against the code generated here.
template class ulvane::core::event_dispatcher_t<test_entities::node_h, std::shared_ptr>;
template class ulvane::core::entity_t<test_entities::node_h>;
template class ulvane::core::event_dispatcher_t<test_entities::box_h, std::shared_ptr>;
template class ulvane::core::entity_t<test_entities::box_h>;
template class ulvane::core::constrained_entity_t<test_entities::box_h>;

template <>
struct ulvane::core::serialization::registered_name<test_entities::node_h> {
    static constexpr const char* value = "test_node_handler";
};
template <>
struct ulvane::core::serialization::registered_name<test_entities::box_h> {
    static constexpr const char* value = "test_box_handler";
};

namespace test_entities {

namespace sz = ulvane::core::serialization;

parameter_t make_parameter(std::string name, double value) {
    return parameter_t::make_from_handler(
        std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(std::move(name), value));
}

// The handle arrives by value, yet the caller's parameter changes, because copies of a handle
// share one implementation.
void set_raw(parameter_t parameter, double value) { parameter.getp()->set_raw_value(value, false); }

node_h::node_h() : m_notes(setting_t::make_from_strings("Notes", "", "")) {}

// Counters and cache flags are left out of the list, so a copy starts from their defaults: a node
// with `iterations` at 3 yields a copy with 0.
node_h::node_h(const node_h& other)
    : test_entity_i(other),
      m_parameters(other.m_parameters),
      m_variables(other.m_variables),
      m_notes(other.m_notes),
      m_extra_settings(other.m_extra_settings) {
    // The tag matters: copying the vector itself would leave both nodes sharing the same child
    // implementations.
    for (const auto& child : other.m_children) m_children.emplace_back(ulvane::core::deep_copy, child);
}

void node_h::on_state_changed() {
    ++state_changes;
    test_entity_i::on_state_changed();
    // Nothing in this class sets the flag back to true, so a test that wants to see a second
    // clearing must set it again first.
    structure_cache_valid = false;
}

void node_h::on_value_changed() {
    ++value_changes;
    test_entity_i::on_value_changed();
    value_cache_valid = false;
}

void node_h::iterate_children(std::function<void(entity_interface*)> visitor, int depth) {
    // Counts calls on this node alone; each child keeps its own counter.
    ++iterations;
    for (auto& parameter : m_parameters) parameter.visit_entities(visitor, depth);
    for (auto& child : m_children) child.visit_entities(visitor, depth);
}

void node_h::visit_settings(std::function<void(setting_t&)> visitor, int depth) {
    test_entity_i::visit_settings(visitor, depth);
    visitor(m_notes);
    for (auto& setting : m_extra_settings) visitor(setting);
}

void node_h::visit_variables(std::function<void(variable_t&)> visitor, bool all) {
    // The node's own variables are visited whatever `all` says; the flag only reaches the base.
    for (auto& variable : m_variables) visitor(variable);
    test_entity_i::visit_variables(visitor, all);
}

// Variables, extra settings, counters and flags are not written, so loading leaves them as they
// were in the receiving node.
void node_h::save(output_archive_t& ar, std::uint32_t) const {
    sz::save_parameter_vector(ar, m_parameters);
    sz::save_value(ar, static_cast<std::uint64_t>(m_children.size()));
    for (const auto& child : m_children) sz::save_handle(ar, child);
    sz::save_setting_t(ar, m_notes);
}

void node_h::load(input_archive_t& ar, std::uint32_t) {
    sz::load_parameter_vector(ar, m_parameters);
    // Resizing first creates the handles that the loop then fills in place; a count of 0 leaves no
    // children.
    m_children.resize(sz::load_count(ar, 4));
    for (auto& child : m_children) sz::load_entity_handle(ar, child);
    sz::load_setting_t(ar, m_notes);
}

node_t node_t::make(std::vector<parameter_t> parameters, std::vector<node_t> children,
                    std::vector<variable_t> variables) {
    auto impl = std::make_unique<node_h>();
    impl->m_parameters = std::move(parameters);
    impl->m_children = std::move(children);
    impl->m_variables = std::move(variables);
    // The handle comes last so that its constructor meets an implementation that already holds its
    // members.
    return node_t(std::move(impl));
}

box_h::box_h(const box_h& other) : constrained_entity_i(other), m_parameters(other.m_parameters) {
    for (const auto& child : other.m_children) m_children.emplace_back(ulvane::core::deep_copy, child);
}

void box_h::iterate_children(std::function<void(entity_interface*)> visitor, int depth) {
    for (auto& parameter : m_parameters) parameter.visit_entities(visitor, depth);
    for (auto& child : m_children) child.visit_entities(visitor, depth);
}

void box_h::save(output_archive_t& ar, std::uint32_t version) const {
    constrained_entity_i::save(ar, version);
    sz::save_parameter_vector(ar, m_parameters);
    sz::save_value(ar, static_cast<std::uint64_t>(m_children.size()));
    for (const auto& child : m_children) sz::save_handle(ar, child);
}

void box_h::load(input_archive_t& ar, std::uint32_t version) {
    // The constrained part must be read first, as it was written first; a box with two children
    // then reads its parameters, the count 2 and two handles.
    constrained_entity_i::load(ar, version);
    sz::load_parameter_vector(ar, m_parameters);
    m_children.resize(sz::load_count(ar, 4));
    for (auto& child : m_children) sz::load_entity_handle(ar, child);
}

box_t box_t::make(std::vector<parameter_t> parameters, std::vector<box_t> children) {
    auto impl = std::make_unique<box_h>();
    impl->m_parameters = std::move(parameters);
    impl->m_children = std::move(children);
    return box_t(std::move(impl));
}

// Nodes archive parameters and settings, and boxes can hold constraints, so those classes are
// registered along with the two defined here.
void register_test_entities() {
    ulvane::core::entities::register_setting_classes();
    ulvane::core::entities::register_constraint_classes();
    ulvane::core::entities::register_parameter_classes();
    cereal::detail::Handler<node_h>::registerHandler();
    cereal::detail::Handler<box_h>::registerHandler();
}

}  // namespace test_entities
