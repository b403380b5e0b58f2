// How a cplx_functor_obj pickles. A potential's graph holds nodes that the library's archive
// cannot hold (the phase of a shape's position has no registered name), so a potential goes
// through the archive as what it is built of: the wave-vector variables, the shape, the material,
// the source, the positions, its name, notes and thread count, and is built again from them when
// loaded, to the same graph. Its positions go as a parameter block: those given as plain numbers
// as one block of their values. Any other functor goes as its own record. The databases it reads
// come first, as for every handle.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/core/entities/entities_module.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/scattering/geometry/vertex_members.h"
#include "ulvane/scattering/potential/potential_builders.h"
#include "ulvane/scattering/potential/potentialh_h.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

namespace sz = core::serialization;
using functor_type = core::functor_t<std::complex<double>>;
using potential_type = scattering::potential::potentialh_h<functor_type>;

// The first byte of the record: which follows. A potential's record of this release's first
// pickles holds its positions as vertex records.
enum class functor_record : std::uint8_t { own = 0, potential_with_vertex_records = 1, potential = 2 };

// The members a potential is built of, read through its member list.
struct potential_parts_t {
    core::variable_t qx, qy, qz;
    scattering::shape_t shape;
    scattering::material_t material;
    scattering::source_t source;
    std::vector<scattering::vertex_t> positions;
    // What the positions are written as: x, y, z of each in turn.
    std::vector<core::parameter_t> coordinates;
};

potential_parts_t parts_of(const potential_type& potential) {
    potential_parts_t parts;
    potential_type::members::for_each([&](auto m) {
        const auto& value = potential.*decltype(m)::pointer;
        using value_type = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<value_type, scattering::shape_t>)
            parts.shape = value;
        else if constexpr (std::is_same_v<value_type, scattering::material_t>)
            parts.material = value;
        else if constexpr (std::is_same_v<value_type, scattering::source_t>)
            parts.source = value;
        else if constexpr (std::is_same_v<value_type, scattering::potential::position_list_t>)
            if (!value.empty()) parts.coordinates = value.getp()->coordinates_to_write();
    });
    return parts;
}

void save_potential(sz::output_archive_t& ar, const functor_type& functor, const potential_type& potential) {
    const potential_parts_t parts = parts_of(potential);
    // The wave-vector variables in their order qx, qy, qz: the first three members.
    int axis = 0;
    potential_type::members::for_each([&](auto m) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(potential.*decltype(m)::pointer)>, core::variable_t>)
            if (axis++ < 3) sz::save_record(ar, potential.*decltype(m)::pointer);
    });
    sz::save_record(ar, parts.shape);
    sz::save_record(ar, parts.material);
    sz::save_record(ar, parts.source);
    sz::save_parameter_block(ar, parts.coordinates);
    sz::save_string(ar, functor.get_name());
    sz::save_string(ar, functor.get_notes());
    sz::save_value(ar, static_cast<std::int32_t>(functor.getp()->get_num_threads()));
}

// The positions of a parameter block, three coordinates each.
std::vector<scattering::vertex_t> load_positions(sz::input_archive_t& ar) {
    std::vector<core::parameter_t> coordinates;
    sz::load_parameter_block(ar, coordinates);
    if (coordinates.size() % 3 != 0)
        throw std::runtime_error("archive potential positions of " + std::to_string(coordinates.size()) +
                                 " coordinates: not whole points");
    std::vector<scattering::vertex_t> positions;
    positions.reserve(coordinates.size() / 3);
    for (std::size_t i = 0; i < coordinates.size(); i += 3)
        positions.emplace_back(std::move(coordinates[i]), std::move(coordinates[i + 1]), std::move(coordinates[i + 2]));
    return positions;
}

functor_type load_potential(sz::input_archive_t& ar, functor_record kind) {
    potential_parts_t parts;
    sz::load_record(ar, parts.qx);
    sz::load_record(ar, parts.qy);
    sz::load_record(ar, parts.qz);
    sz::load_record(ar, parts.shape);
    sz::load_record(ar, parts.material);
    sz::load_record(ar, parts.source);
    if (kind == functor_record::potential)
        parts.positions = load_positions(ar);
    else
        sz::load_record(ar, parts.positions);
    std::string name, notes;
    sz::load_string(ar, name);
    sz::load_string(ar, notes);
    const auto threads = sz::load_value<std::int32_t>(ar);
    functor_type functor =
        scattering::potential::make_potential(parts.qx, parts.qy, parts.qz, parts.shape, parts.material, parts.source,
                                              std::move(parts.positions), std::move(name), std::move(notes));
    functor.getp()->set_num_threads(threads);
    return functor;
}

void save(sz::output_archive_t& ar, const void* handle) {
    const auto& functor = *static_cast<const functor_type*>(handle);
    const auto* potential = dynamic_cast<const potential_type*>(functor.get_shared().get());
    scattering::mdb::save_carried_databases(ar, databases_of(functor));
    sz::save_value(ar, potential ? functor_record::potential : functor_record::own);
    if (potential)
        save_potential(ar, functor, *potential);
    else
        sz::save_record(ar, functor);
}

void* load(sz::input_archive_t& ar) {
    const scattering::mdb::carried_databases_t databases(ar);
    const auto kind = sz::load_value<std::uint8_t>(ar);
    auto functor = std::make_unique<functor_type>();
    if (kind == static_cast<std::uint8_t>(functor_record::potential) ||
        kind == static_cast<std::uint8_t>(functor_record::potential_with_vertex_records))
        *functor = load_potential(ar, static_cast<functor_record>(kind));
    else if (kind == static_cast<std::uint8_t>(functor_record::own))
        sz::load_record(ar, *functor);
    else
        throw std::runtime_error("archive functor record of unknown kind " + std::to_string(kind));
    return functor.release();
}

}  // namespace

const archive_ops_t cplx_functor_archive_ops{save, load, record_archive_ops<functor_type>.copy,
                                             record_archive_ops<functor_type>.destroy};

}  // namespace ulvane::python
