#include "ulvane/scattering/ff/shape3d_ff_h.h"

#include <memory>
#include <utility>

#include "ulvane/scattering/csg/csg_t.h"

namespace ulvane::scattering::ff {

template <class F>
shape3d_ff_h<F>::shape3d_ff_h(core::variable_t qx, core::variable_t qy, core::variable_t qz, geometry_t geometry,
                              core::parameter_t swx, core::parameter_t swy, core::parameter_t swz)
    : wave_vector_node_h(std::move(qx), std::move(qy), std::move(qz)),
      m_geometry(std::move(geometry)),
      m_widths{std::move(swx), std::move(swy), std::move(swz)} {}

template <class F>
shape3d_ff_h<F>::shape3d_ff_h(const shape3d_ff_h& other)
    : wave_vector_node_h(other),
      m_geometry(core::deep_copy, other.m_geometry),
      m_widths{core::parameter_t(core::deep_copy, other.m_widths[0]),
               core::parameter_t(core::deep_copy, other.m_widths[1]),
               core::parameter_t(core::deep_copy, other.m_widths[2])} {}

template <class F>
void shape3d_ff_h<F>::on_state_changed() {
    wave_vector_node_h::on_state_changed();
    m_dirty = true;
}

template <class F>
void shape3d_ff_h<F>::on_value_changed() {
    wave_vector_node_h::on_value_changed();
    m_dirty = true;
}

template <class F>
std::complex<double> shape3d_ff_h<F>::evaluate() {
    if (m_dirty) {
        m_cache.rebuild_mesh(m_geometry.getp()->build_mesh());
        m_dirty = false;
    }
    require_wave_vector();
    return m_cache.evaluate(qx(), qy(), qz(), core::operand_value(m_widths[0]), core::operand_value(m_widths[1]),
                            core::operand_value(m_widths[2]));
}

template <class F>
void shape3d_ff_h<F>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    m_geometry.visit_entities(visitor, depth);
    for (core::parameter_t& width : m_widths) width.visit_entities(visitor, depth);
}

template <class F>
void shape3d_ff_h<F>::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    save_base(ar);
    core::serialization::save_geometry_t(ar, m_geometry);
    for (const core::parameter_t& width : m_widths) core::serialization::save_parameter_t(ar, width);
}

template <class F>
void shape3d_ff_h<F>::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    m_dirty = true;
    load_base(ar);
    core::serialization::load_geometry_t(ar, m_geometry);
    for (core::parameter_t& width : m_widths) core::serialization::load_parameter_t(ar, width);
}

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
