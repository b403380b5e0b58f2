#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "ulvane/core/entities/entity_i.h"
#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/geometry/vertex_t.h"

namespace ulvane::scattering::potential {

// The particle positions of a potential, held once for the potential and every copy made of it.
//
// Positions given as plain numbers are a block of their values, x, y, z of each in turn; their
// coordinate parameters (free parameters, as a number given for a parameter becomes) are made only
// when something asks for them: a visit of the children or of the parameters. From then on the
// coordinates are those parameters, every copy's too. Positions given as parameters (free ones,
// expressions) are those parameters from the start. A save writes the parameters that a block of
// values would make, and keeps none of them.
//
// The block is the one relay of its coordinates' events: it subscribes once to each coordinate
// parameter and re-emits its 100 and 101, and each potential that holds the block subscribes to
// the block alone. So a copy costs a pointer and one subscription, however many positions there are.
//
// Evaluations read the values from any number of threads; the parameters are made under a lock,
// and a thread that finds them made reads them instead of the block of values.
class position_block_h final : public core::entities::entity_i<core::parameter_t, core::variable_t, core::setting_t> {
public:
    position_block_h() = default;
    explicit position_block_h(std::vector<vertex_t> positions);
    // x, y, z of each position; a count not a multiple of 3 is refused (std::invalid_argument).
    explicit position_block_h(std::vector<double> values);
    // The same values, and the coordinates' implementations shared where they are made.
    position_block_h(const position_block_h& other);
    position_block_h& operator=(const position_block_h&) = delete;
    ~position_block_h() override;

    position_block_h* clone() const override;
    // x, y and z of each position, in order; made first.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The coordinate parameters that exist: a block of values has nothing to hear.
    void iterate_dependencies(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // Each coordinate's own visit, once; the parameters made first.
    void visit_parameters(std::function<void(core::parameter_t&)> visitor, bool all) override;
    // Those of the coordinate parameters that exist: a number holds no variable or setting.
    void visit_variables(std::function<void(core::variable_t&)> visitor, bool all) override;
    void visit_settings(std::function<void(core::setting_t&)> visitor, int depth) override;
    // The counted list of the positions' vertex records.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

    std::size_t size() const { return m_count; }
    // The current values, x, y, z of each position: the block's own while no parameter is made,
    // otherwise those of the parameters, read now into `scratch`.
    const double* values(std::vector<double>& scratch) const;
    // The coordinate parameters, x, y, z of each position, made first.
    const std::vector<core::parameter_t>& coordinates();
    // Those parameters, or, while none is made, new ones of the values that nothing keeps.
    std::vector<core::parameter_t> coordinates_to_write() const;
    // Whether the coordinate parameters exist.
    bool has_parameters() const { return m_made.load(std::memory_order_acquire); }

private:
    void make_parameters();

    std::size_t m_count = 0;
    std::vector<double> m_values;
    std::vector<core::parameter_t> m_coordinates;
    std::atomic<bool> m_made{false};
    mutable std::mutex m_making;
};

// The handle of a potential's positions. Its ordinary copy shares the block (the copy of a
// worker); the deep copy makes a block of its own over the same values and coordinate
// implementations.
//
// The block is no child: the child visit goes straight to the coordinates, as if the potential
// held them, while the member that the potential hears (visit_dependencies) is the block itself.
class position_list_t : public core::entity_t<position_block_h> {
public:
    position_list_t() = default;
    // A block of the positions, subscribed to their coordinates: the positions given as parameters.
    position_list_t(std::vector<vertex_t> positions);
    position_list_t(std::initializer_list<vertex_t> positions) : position_list_t(std::vector<vertex_t>(positions)) {}
    position_list_t(core::deep_copy_t, const position_list_t& source);
    // A block of these values, x, y, z of each position: the positions given as plain numbers.
    static position_list_t of_values(std::vector<double> values);

    // The coordinates, each at this depth.
    void visit_entities(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // This handle, unless it is empty.
    void visit_dependencies(const std::function<void(entity_interface_type*)>& visitor, int depth);

    // A block of its own, as the deep copy.
    position_list_t* clone() const override { return new position_list_t(core::deep_copy, *this); }

    // None for an empty handle.
    std::size_t size() const { return empty() ? 0 : getp()->size(); }
    // Whether another handle shares the block and its coordinate parameters exist.
    bool shares_parameters() const { return !empty() && get_shared().use_count() > 1 && getp()->has_parameters(); }

private:
    explicit position_list_t(std::unique_ptr<position_block_h> block);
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
