#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ulvane/core/entities/entity_i.h"
#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace ulvane::scattering::potential {

// The particle positions of a potential, held once for the potential and every copy made of it,
// and the one relay of their coordinates' events: the block subscribes once to each coordinate and
// re-emits its 100 and 101, and each potential that holds the block subscribes to the block alone.
// So a copy costs a pointer and one subscription, however many positions there are.
class position_block_h final : public core::entities::entity_i<core::parameter_t, core::variable_t, core::setting_t> {
public:
    position_block_h() = default;
    explicit position_block_h(std::vector<vertex_t> positions);
    // The positions' coordinates shared (share_vertices); a fresh dispatcher.
    position_block_h(const position_block_h& other);
    position_block_h& operator=(const position_block_h&) = delete;
    ~position_block_h() override;

    position_block_h* clone() const override;
    // x, y and z of each position, in order.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // Each coordinate's own visit, once.
    void visit_parameters(std::function<void(core::parameter_t&)> visitor, bool all) override;
    void visit_variables(std::function<void(core::variable_t&)> visitor, bool all) override;
    // The counted list of the positions' vertex records.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

    const std::vector<vertex_t>& positions() const { return m_positions; }

private:
    std::vector<vertex_t> m_positions;
};

// The handle of a potential's positions. Its ordinary copy shares the block (the copy of a
// worker); the deep copy makes a block of its own over the same coordinate implementations.
//
// The block is no child: the child visit goes straight to the coordinates, as if the potential
// held them, while the members that the potential hears (visit_dependencies) are the block itself.
class position_list_t : public core::entity_t<position_block_h> {
public:
    position_list_t() = default;
    // A new block of the positions, subscribed to their coordinates.
    explicit position_list_t(std::vector<vertex_t> positions);
    position_list_t(core::deep_copy_t, const position_list_t& source);

    // The coordinates, each at this depth.
    void visit_entities(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // This handle, unless it is empty.
    void visit_dependencies(const std::function<void(entity_interface_type*)>& visitor, int depth);

    // None for an empty handle.
    const std::vector<vertex_t>& positions() const;
    std::size_t size() const { return positions().size(); }
};

}  // namespace ulvane::scattering::potential

namespace ulvane::core::serialization {

// A u64 count, then the vertex record of each position: the record of a list of vertices.
void save_position_list_t(output_archive_t& ar, const scattering::potential::position_list_t& positions);
// A new block of the positions read; the handle keeps its block when the read fails.
void load_position_list_t(input_archive_t& ar, scattering::potential::position_list_t& positions);

template <>
struct record_of<scattering::potential::position_list_t> : record_by<save_position_list_t, load_position_list_t, 8> {};

}  // namespace ulvane::core::serialization

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::potential::position_block_h,
                                                       std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::potential::position_block_h>;
