/*
 * Evaluates a damped form factor as a functor node and keeps its mesh cache in step with the
 * geometry. Change events only raise a flag; the work waits for the next evaluation, where
 * follow_mesh looks at the flag and at the recorded inputs and rebuilds the cache if either is
 * stale. Both evaluation paths then check the wave vector, read the widths and hand q to the
 * cache. The factory at the end wraps such a node in a functor.
 */
#include "ulvane/scattering/ff/shape3d_ff_h.h"

#include <memory>
#include <utility>

#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/csg/csg_t.h"

namespace ulvane::scattering::ff {

template <class F>
shape3d_ff_h<F>::shape3d_ff_h(core::variable_t qx, core::variable_t qy, core::variable_t qz, geometry_t geometry,
                              core::parameter_t swx, core::parameter_t swy, core::parameter_t swz)
    : base_type(std::move(qx), std::move(qy), std::move(qz)),
      m_geometry(std::move(geometry)),
      m_widths{std::move(swx), std::move(swy), std::move(swz)} {}

template <class F>
shape3d_ff_h<F>::shape3d_ff_h(const shape3d_ff_h& other) : base_type(other) {
    // The member list holds the geometry and the widths but not the cache or the flag, so the copy
    // starts with m_dirty true and makes its own mesh at its first evaluation.
    core::copy_members(*this, other);
}

template <class F>
void shape3d_ff_h<F>::on_state_changed() {
    base_type::on_state_changed();
    m_dirty = true;
}

template <class F>
void shape3d_ff_h<F>::on_value_changed() {
    base_type::on_value_changed();
    m_dirty = true;
}

template <class F>
void shape3d_ff_h<F>::follow_mesh() {
    if (m_dirty || !m_mesh_inputs.current()) {
        m_mesh_inputs.start();
        m_geometry.visit_parameters([this](core::parameter_t& p) { m_mesh_inputs.add(p); }, true);
        m_geometry.visit_settings([this](core::setting_t& s) { m_mesh_inputs.add(s); }, -1);
        try {
            m_cache.rebuild_mesh(m_geometry.getp()->build_mesh());
        } catch (...) {
            // When a written input alone caused the rebuild, m_dirty is false here and the new
            // inputs are already recorded. Without dropping that record the next call would take
            // the old cache for a current one.
            m_mesh_inputs.forget();
            throw;
        }
        // Reached only after a successful rebuild, so a throw leaves a raised flag raised.
        m_dirty = false;
    }
}

template <class F>
std::complex<double> shape3d_ff_h<F>::evaluate() {
    follow_mesh();
    this->require_wave_vector();
    return m_cache.evaluate(this->qx(), this->qy(), this->qz(), core::operand_value(m_widths[0]),
                            core::operand_value(m_widths[1]), core::operand_value(m_widths[2]));
}

template <class F>
void shape3d_ff_h<F>::evaluate_block(const core::functor::evaluation_block& block, std::complex<double>* out) {
    follow_mesh();
    this->require_wave_vector();
    const auto q = this->wave_vector_columns(block);
    // Read once, so that the whole block is damped by the same widths.
    const double swx = core::operand_value(m_widths[0]), swy = core::operand_value(m_widths[1]),
                 swz = core::operand_value(m_widths[2]);
    for (std::size_t k = 0; k < block.size; ++k) out[k] = m_cache.evaluate(q[0][k], q[1][k], q[2][k], swx, swy, swz);
}

template <class F>
void shape3d_ff_h<F>::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    this->save_base(ar);
    core::serialization::save_members(ar, *this);
}

template <class F>
void shape3d_ff_h<F>::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    // Raised before anything is read, so a load that throws halfway cannot leave a mesh of the
    // former geometry in use.
    m_dirty = true;
    this->load_base(ar);
    core::serialization::load_members(ar, *this);
}

// The header declares this instantiation extern; the member definitions above reach other
// translation units only through it.
template class shape3d_ff_h<core::functor_t<std::complex<double>>>;

}  // namespace ulvane::scattering::ff

namespace ulvane::scattering {

core::functor_t<std::complex<double>> make_shape3d_ff(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                                      geometry_t geometry, core::parameter_t swx, core::parameter_t swy,
                                                      core::parameter_t swz, std::string name, std::string notes) {
    using complex_functor_t = core::functor_t<std::complex<double>>;
    complex_functor_t f = complex_functor_t::make_from_handler(std::make_unique<ff::shape3d_ff_h<complex_functor_t>>(
        std::move(qx), std::move(qy), std::move(qz), std::move(geometry), std::move(swx), std::move(swy),
        std::move(swz)));
    f.set_name(std::move(name));
    f.set_notes(std::move(notes));
    return f;
}

}  // namespace ulvane::scattering
