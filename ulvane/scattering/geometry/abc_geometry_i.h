#pragma once

#include <cstdint>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/csg/csg_t.h"

namespace ulvane::scattering::geometry {

// A parameterised solid whose polygon mesh is built on request from the current values of
// its parameters and settings; nothing is cached. Geometries cannot be written to or read
// from an archive.
class abc_geometry_i : public core::entities::constrained_entity_i {
public:
    abc_geometry_i* clone() const override = 0;

    // Both throw ulvane_exc "not implemented".
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

    virtual csg::csg_t build_mesh() const = 0;
};

}  // namespace ulvane::scattering::geometry
