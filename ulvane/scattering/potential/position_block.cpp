/*
 * Keeps particle positions as one flat run of x, y, z and hands it out as plain numbers or as
 * parameters. A block of numbers gets its parameters once, in make_parameters(), which
 * coordinates() and the child and parameter visits go through; the dependency, variable and
 * setting visits look at has_parameters() and make nothing. The flag m_made decides which of the
 * two vectors is read, and m_making serialises the change. The handle adds sharing and deep
 * copies, and two functions write and read it as a counted list.
 */
#include "ulvane/scattering/potential/position_block.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/wiring.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/geometry/vertex_members.h"

namespace ulvane::scattering::potential {

namespace {

// Flattens by moving the handles out, so the coordinate of an axis of position i lands at 3 * i +
// axis: for two positions the second one's y is entry 4.
std::vector<core::parameter_t> coordinates_of(std::vector<vertex_t> positions) {
    std::vector<core::parameter_t> coordinates;
    coordinates.reserve(3 * positions.size());
    for (vertex_t& r : positions)
        for (core::parameter_t* c : {&r.x, &r.y, &r.z}) coordinates.push_back(std::move(*c));
    return coordinates;
}

// What a plain number given for a parameter becomes.
core::parameter_t plain_parameter(double value) {
    return core::parameter_t(std::make_unique<core::entities::parameter_h<core::parameter_t>>("", value));
}

}  // namespace

// The count is taken before the positions are moved away: m_count is declared ahead of
// m_coordinates and so initialised first.
position_block_h::position_block_h(std::vector<vertex_t> positions)
    : m_count(positions.size()), m_coordinates(coordinates_of(std::move(positions))), m_made(true) {}

position_block_h::position_block_h(std::vector<double> values)
    : m_count(values.size() / 3), m_values(std::move(values)) {
    // Tests the member, since the argument has been moved from. Seven values leave a remainder of
    // 1 and throw; none at all pass as zero positions.
    if (m_values.size() % 3 != 0)
        throw std::invalid_argument("position block of " + std::to_string(m_values.size()) +
                                    " values: not x, y, z of whole positions");
}

position_block_h::position_block_h(const position_block_h& other)
    : entity_i(other), m_count(other.m_count), m_values(other.m_values) {
    // Holding the other block's lock keeps its coordinates and its flag a matching pair while
    // another thread may be making them; m_values needs no lock against that, as making leaves it
    // alone.
    const std::lock_guard lock(other.m_making);
    m_coordinates = other.m_coordinates;
    m_made.store(other.m_made.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

position_block_h::~position_block_h() = default;

position_block_h* position_block_h::clone() const { return new position_block_h(*this); }

void position_block_h::make_parameters() {
    if (has_parameters()) return;
    const std::lock_guard lock(m_making);
    // Another thread may have finished while this one waited for the lock; making again would
    // replace parameters already handed out.
    if (m_made.load(std::memory_order_relaxed)) return;
    std::vector<core::parameter_t> made;
    made.reserve(m_values.size());
    for (const double value : m_values) {
        made.push_back(plain_parameter(value));
        core::entities::subscribe_to_member(*this, made.back());
    }
    m_coordinates = std::move(made);
    // Set last: the release store pairs with the acquire load in has_parameters(), so a thread
    // that sees true also sees the filled vector. m_values stays as it was, since a reader may
    // still hold the pointer from values().
    m_made.store(true, std::memory_order_release);
}

// The pointer leads into the block or into scratch, so the caller must keep both alive and scratch
// unchanged while reading.
const double* position_block_h::values(std::vector<double>& scratch) const {
    if (!has_parameters()) return m_values.data();
    scratch.resize(m_coordinates.size());
    for (std::size_t i = 0; i < m_coordinates.size(); ++i) scratch[i] = core::operand_value(m_coordinates[i]);
    return scratch.data();
}

const std::vector<core::parameter_t>& position_block_h::coordinates() {
    make_parameters();
    return m_coordinates;
}

std::vector<core::parameter_t> position_block_h::coordinates_to_write() const {
    if (has_parameters()) return m_coordinates;
    std::vector<core::parameter_t> made;
    made.reserve(m_values.size());
    for (const double value : m_values) made.push_back(plain_parameter(value));
    return made;
}

void position_block_h::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    make_parameters();
    core::visit_handles(m_coordinates, visitor, depth);
}

void position_block_h::iterate_dependencies(std::function<void(entity_interface_type*)> visitor, int depth) {
    if (has_parameters()) core::visit_handles(m_coordinates, visitor, depth);
}

void position_block_h::visit_parameters(std::function<void(core::parameter_t&)> visitor, bool all) {
    make_parameters();
    for (core::parameter_t& coordinate : m_coordinates) coordinate.visit_parameters(visitor, all);
}

void position_block_h::visit_variables(std::function<void(core::variable_t&)> visitor, bool all) {
    if (!has_parameters()) return;
    for (core::parameter_t& coordinate : m_coordinates) coordinate.visit_variables(visitor, all);
}

void position_block_h::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    if (has_parameters()) entity_i::visit_settings(std::move(visitor), depth);
}

void position_block_h::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    namespace sz = core::serialization;
    // Counts positions, not coordinates: two positions write 2 and then six parameters.
    sz::save_value(ar, static_cast<std::uint64_t>(m_count));
    for (const core::parameter_t& coordinate : coordinates_to_write()) sz::save_parameter_t(ar, coordinate);
}

// Nothing is wired: the handle that reads the record wires its block.
void position_block_h::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    std::vector<vertex_t> positions;
    core::serialization::load_record(ar, positions);
    const std::lock_guard lock(m_making);
    m_count = positions.size();
    m_values.clear();
    m_coordinates = coordinates_of(std::move(positions));
    m_made.store(true, std::memory_order_release);
}

position_list_t::position_list_t(std::unique_ptr<position_block_h> block) : entity_t(std::move(block)) {
    // A block of values subscribes to its coordinates once they are made, tracked.
    if (const auto& made = get_shared()) made->track_as(made);
}

position_list_t::position_list_t(std::vector<vertex_t> positions)
    : position_list_t(std::make_unique<position_block_h>(std::move(positions))) {}

position_list_t::position_list_t(core::deep_copy_t, const position_list_t& source)
    : position_list_t(source.empty() ? nullptr : std::unique_ptr<position_block_h>(source.getp()->clone())) {}

position_list_t position_list_t::of_values(std::vector<double> values) {
    return position_list_t(std::make_unique<position_block_h>(std::move(values)));
}

void position_list_t::visit_entities(std::function<void(entity_interface_type*)> visitor, int depth) {
    // The local pointer keeps the block alive through the walk, even if the visitor resets this
    // handle.
    const std::shared_ptr<position_block_h> block = get_shared();
    if (block) block->iterate_children(std::move(visitor), depth);
}

void position_list_t::visit_dependencies(const std::function<void(entity_interface_type*)>& visitor, int) {
    if (!empty()) visitor(this);
}

}  // namespace ulvane::scattering::potential

namespace ulvane::core::serialization {

void save_position_list_t(output_archive_t& ar, const scattering::potential::position_list_t& positions) {
    // An empty handle is written like a block of no positions, and so comes back as a block of
    // size 0, not as an empty handle.
    if (positions.empty())
        save_value(ar, std::uint64_t{0});
    else
        positions.getp()->save(ar, 0);
}

void load_position_list_t(input_archive_t& ar, scattering::potential::position_list_t& positions) {
    std::vector<scattering::vertex_t> loaded;
    load_record(ar, loaded);
    positions = scattering::potential::position_list_t(std::move(loaded));
}

}  // namespace ulvane::core::serialization

// Matches the extern template declarations in the header; sources that include it rely on these
// instantiations for the definitions.
template class ulvane::core::event_dispatcher_t<ulvane::scattering::potential::position_block_h, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::potential::position_block_h>;
