#include "core/entities/test_entities.h"

#include "ulvane/core/entities/entity_i_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"
#include "ulvane/core/serialization/handlers.h"

template class ulvane::core::entities::entity_i<test_entities::test_parameter_t, ulvane::core::variable_t,
                                                ulvane::core::setting_t>;
template class ulvane::core::event_dispatcher_t<test_entities::abc_test_parameter_i, std::shared_ptr>;
template class ulvane::core::entity_t<test_entities::abc_test_parameter_i>;
template class ulvane::core::event_dispatcher_t<test_entities::node_h, std::shared_ptr>;
template class ulvane::core::entity_t<test_entities::node_h>;

template <>
struct ulvane::core::serialization::registered_name<test_entities::test_parameter_h> {
    static constexpr const char* value = "test_parameter_handler";
};
template <>
struct ulvane::core::serialization::registered_name<test_entities::node_h> {
    static constexpr const char* value = "test_node_handler";
};

namespace test_entities {

namespace sz = ulvane::core::serialization;

void test_parameter_h::save(output_archive_t& ar, std::uint32_t) const {
    sz::save_string(ar, m_name);
    sz::save_value(ar, m_value);
}

void test_parameter_h::load(input_archive_t& ar, std::uint32_t) {
    sz::load_string(ar, m_name);
    sz::load_value(ar, m_value);
}

test_parameter_t test_parameter_t::make(std::string name, double value) {
    return test_parameter_t(std::make_unique<test_parameter_h>(std::move(name), value));
}

void test_parameter_t::visit_parameters(std::function<void(test_parameter_t&)> visitor, bool all) {
    if (!m_impl) return;
    if (all || h().m_visible) visitor(*this);
}

void randomize_parameter(test_parameter_t& parameter, int seed) { parameter.h().m_seeds.push_back(seed); }

node_h::node_h() : m_notes(setting_t::make_from_strings("Notes", "", "")) {}

node_h::node_h(const node_h& other)
    : test_entity_i(other),
      m_parameters(other.m_parameters),
      m_variables(other.m_variables),
      m_notes(other.m_notes),
      m_extra_settings(other.m_extra_settings) {
    for (const auto& child : other.m_children) m_children.emplace_back(ulvane::core::deep_copy, child);
}

void node_h::on_state_changed() {
    ++state_changes;
    test_entity_i::on_state_changed();
    structure_cache_valid = false;
}

void node_h::on_value_changed() {
    ++value_changes;
    test_entity_i::on_value_changed();
    value_cache_valid = false;
}

void node_h::iterate_children(std::function<void(entity_interface*)> visitor, int depth) {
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
    for (auto& variable : m_variables) visitor(variable);
    test_entity_i::visit_variables(visitor, all);
}

void node_h::save(output_archive_t& ar, std::uint32_t) const {
    sz::save_value(ar, static_cast<std::uint64_t>(m_parameters.size()));
    for (const auto& parameter : m_parameters) sz::save_handle(ar, parameter);
    sz::save_value(ar, static_cast<std::uint64_t>(m_children.size()));
    for (const auto& child : m_children) sz::save_handle(ar, child);
    sz::save_setting_t(ar, m_notes);
}

void node_h::load(input_archive_t& ar, std::uint32_t) {
    m_parameters.resize(sz::load_count(ar, 4));
    for (auto& parameter : m_parameters) sz::load_entity_handle(ar, parameter);
    m_children.resize(sz::load_count(ar, 4));
    for (auto& child : m_children) sz::load_entity_handle(ar, child);
    sz::load_setting_t(ar, m_notes);
}

node_t node_t::make(std::vector<test_parameter_t> parameters, std::vector<node_t> children,
                    std::vector<variable_t> variables) {
    auto impl = std::make_unique<node_h>();
    impl->m_parameters = std::move(parameters);
    impl->m_children = std::move(children);
    impl->m_variables = std::move(variables);
    return node_t(std::move(impl));
}

void register_test_entities() {
    cereal::detail::Handler<test_parameter_h>::registerHandler();
    cereal::detail::Handler<node_h>::registerHandler();
}

}  // namespace test_entities
