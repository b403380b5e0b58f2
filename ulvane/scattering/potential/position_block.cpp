#include "ulvane/scattering/potential/position_block.h"

#include <memory>
#include <utility>

#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/geometry/vertex_members.h"

namespace ulvane::scattering::potential {

position_block_h::position_block_h(std::vector<vertex_t> positions) : m_positions(std::move(positions)) {}

position_block_h::position_block_h(const position_block_h& other)
    : entity_i(other), m_positions(share_vertices(other.m_positions)) {}

position_block_h::~position_block_h() = default;

position_block_h* position_block_h::clone() const { return new position_block_h(*this); }

void position_block_h::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_handles(m_positions, visitor, depth);
}

void position_block_h::visit_parameters(std::function<void(core::parameter_t&)> visitor, bool all) {
    visit_each_member_parameters(visitor, all);
}

void position_block_h::visit_variables(std::function<void(core::variable_t&)> visitor, bool all) {
    visit_each_member_variables(visitor, all);
}

void position_block_h::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    core::serialization::save_record(ar, m_positions);
}

void position_block_h::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    core::serialization::load_record(ar, m_positions);
}

position_list_t::position_list_t(std::vector<vertex_t> positions)
    : entity_t(std::make_unique<position_block_h>(std::move(positions))) {}

position_list_t::position_list_t(core::deep_copy_t, const position_list_t& source)
    : entity_t(core::deep_copy, source) {}

void position_list_t::visit_entities(std::function<void(entity_interface_type*)> visitor, int depth) {
    const std::shared_ptr<position_block_h> block = get_shared();
    if (block) block->iterate_children(std::move(visitor), depth);
}

void position_list_t::visit_dependencies(const std::function<void(entity_interface_type*)>& visitor, int) {
    if (!empty()) visitor(this);
}

const std::vector<vertex_t>& position_list_t::positions() const {
    static const std::vector<vertex_t> none;
    const position_block_h* block = get_shared().get();
    return block ? block->positions() : none;
}

}  // namespace ulvane::scattering::potential

namespace ulvane::core::serialization {

void save_position_list_t(output_archive_t& ar, const scattering::potential::position_list_t& positions) {
    save_record(ar, positions.positions());
}

void load_position_list_t(input_archive_t& ar, scattering::potential::position_list_t& positions) {
    std::vector<scattering::vertex_t> loaded;
    load_record(ar, loaded);
    positions = scattering::potential::position_list_t(std::move(loaded));
}

}  // namespace ulvane::core::serialization

template class ulvane::core::event_dispatcher_t<ulvane::scattering::potential::position_block_h, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::potential::position_block_h>;
