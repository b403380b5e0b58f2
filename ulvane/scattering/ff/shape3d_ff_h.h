#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <string>

#include "ulvane/core/entities/input_revisions.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/ff/shape3d_ff_cache_t.h"
#include "ulvane/scattering/ff/wave_vector_node_h.h"
#include "ulvane/scattering/geometry/geometry_t.h"

namespace ulvane::scattering::ff {

// The form factor of the closed polyhedron that a geometry's mesh bounds, damped by the three
// scattering widths, as a leaf of a complex functor graph. The indexed mesh is cached and
// rebuilt at the first evaluation after construction, copy, load or any change event of the
// node, its geometry or its widths, or once a parameter or a setting of the geometry holds
// another value than the mesh was made from, however it was written (input_revisions); a
// rebuild that throws leaves it to be rebuilt again. One
// thread evaluates a node at a time (the functor engine's workers evaluate copies, each with a
// cache of its own).
template <class F>
class shape3d_ff_h final : public core::member_visits_h<shape3d_ff_h<F>, wave_vector_node_h> {
    using base_type = core::member_visits_h<shape3d_ff_h<F>, wave_vector_node_h>;

public:
    // The registry's default instance: an empty geometry and empty widths, left to load.
    shape3d_ff_h() = default;
    shape3d_ff_h(core::variable_t qx, core::variable_t qy, core::variable_t qz, geometry_t geometry,
                 core::parameter_t swx, core::parameter_t swy, core::parameter_t swz);
    // Deep-copies the geometry, copies the widths by the parameter copy rule; an empty cache.
    shape3d_ff_h(const shape3d_ff_h& other);

    shape3d_ff_h* clone() const override { return new shape3d_ff_h(*this); }
    void on_state_changed() override;
    void on_value_changed() override;
    // object_impl_exc for an empty geometry or width, ulvane_exc for a node without a wave vector;
    // the mesh's own errors pass through.
    std::complex<double> evaluate() override;
    // The same at every point of the block, the mesh followed once for the block.
    void evaluate_block(const core::functor::evaluation_block& block, std::complex<double>* out) override;
    // The functor base part, the geometry handle, the three widths. A set geometry cannot be
    // archived: its save throws "not implemented".
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

    const geometry_t& geometry() const { return m_geometry; }
    bool dirty() const { return m_dirty; }
    const shape3d_ff_cache_t& cache() const { return m_cache; }

private:
    // The mesh made again when stale: after an event, or once an input it was made from was written.
    void follow_mesh();

    geometry_t m_geometry;
    std::array<core::parameter_t, 3> m_widths;
    bool m_dirty = true;
    // The geometry's parameters and settings the mesh was made from.
    core::entities::input_revisions m_mesh_inputs;
    shape3d_ff_cache_t m_cache;

public:
    // The children: the geometry, then swx, swy, swz.
    using self = shape3d_ff_h;
    using members = core::member_list<core::member<&self::m_geometry>, core::member<&self::m_widths>>;
};

}  // namespace ulvane::scattering::ff

extern template class ulvane::scattering::ff::shape3d_ff_h<ulvane::core::functor_t<std::complex<double>>>;

namespace ulvane::scattering {

// Makes the node, wraps it and sets its "Name" and "Notes"; the geometry stays shared with the
// caller's handle.
core::functor_t<std::complex<double>> make_shape3d_ff(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                                      geometry_t geometry, core::parameter_t swx, core::parameter_t swy,
                                                      core::parameter_t swz, std::string name, std::string notes);

}  // namespace ulvane::scattering
