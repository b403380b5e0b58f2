/*
 * Prepares the magnetic records for one evaluation of a polarised reflectivity. begin_evaluation
 * reads Q, the field and the two polarisation values and caches the field direction; setup_channel
 * then uses that direction to fill the records for one incident spin, going through
 * setup_magnetic_layers. Both spins use the same records, so a calculator has to finish with one
 * channel before it sets up the next.
 */
#include "ulvane/scattering/reflectivity/abc_pnr_reflectivity_h.h"

#include <cstddef>
#include <utility>
#include <variant>

#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/scattering/layerinfo/layer_records.h"

namespace ulvane::scattering::reflectivity {

template <class F>
abc_pnr_reflectivity_h<F>::abc_pnr_reflectivity_h(core::functor_t<double> q, multilayer_t multilayer, source_t source,
                                                  core::vector_t field, core::parameter_t polariser,
                                                  core::parameter_t analyser, core::setting_t zeeman)
    : base_type(std::move(q), std::move(multilayer), std::move(source)),
      m_field(std::move(field)),
      m_polariser(std::move(polariser)),
      m_analyser(std::move(analyser)),
      m_zeeman(std::move(zeeman)) {}

template <class F>
abc_pnr_reflectivity_h<F>::abc_pnr_reflectivity_h(const abc_pnr_reflectivity_h& other) : base_type(other) {
    // The polariser axis, its norm and the field direction are not in the member list, so they
    // start at zero in a copy; begin_evaluation has to run on the copy before setup_channel.
    core::copy_members(*this, other);
}

template <class F>
abc_pnr_reflectivity_h<F>::~abc_pnr_reflectivity_h() = default;

template <class F>
void abc_pnr_reflectivity_h<F>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    reflectivity_type::iterate_children(visitor, depth);
    for (core::parameter_t* component : {&m_field.x, &m_field.y, &m_field.z}) component->visit_entities(visitor, depth);
    core::visit_member_entities(*this, visitor, depth);
}

template <class F>
bool abc_pnr_reflectivity_h<F>::zeeman_mode() const {
    return std::get<bool>(m_zeeman.getp()->get_value());
}

template <class F>
typename abc_pnr_reflectivity_h<F>::polarisation_t abc_pnr_reflectivity_h<F>::begin_evaluation(
    const char* zero_field_message) {
    const double q = core::operand_value(this->m_q);
    const spin_vector_t h = nonzero_field(m_field, zero_field_message);
    // The division relies on nonzero_field having already thrown for a vanishing field.
    m_field_direction = scaled(h, 1.0 / length(h));
    const double p1 = core::operand_value(m_polariser), p2 = core::operand_value(m_analyser);
    m_polariser_axis = scaled(m_field_direction, p1);
    m_polariser_norm = length(m_polariser_axis);
    this->require_records();
    this->m_dirty = false;
    // Q = -0.04 gives k = 0.02; the floor keeps k above zero at Q = 0, where pnr_maranville_h's
    // flux factor still divides by it.
    return {floored_magnitude(q) / 2.0, p1, p2};
}

template <class F>
void abc_pnr_reflectivity_h<F>::setup_magnetic_layers(const spin_vector_t& a, int polariser_sign, double a_length) {
    const bool zeeman = zeeman_mode();
    const spin_vector_t h = m_field.values();
    for (std::size_t i = 0; i < this->m_layers.size(); ++i) {
        magnetic_layerinfo_t& record = this->m_layers[i];
        take_layer_inputs(record, i, this->m_source);
        record.m_polariser_sign = polariser_sign;
        record.m_field = h;
        record.m_zeeman = zeeman && i == 0;
        record.update_magnetization(a, a_length);
        // The records outlive a channel, so this clears the reference that an earlier
        // setup_channel fixed before the potentials are formed again.
        record.m_reference = 0.0;
        record.m_fixed_reference = false;
    }
}

template <class F>
void abc_pnr_reflectivity_h<F>::setup_channel(int s) {
    setup_magnetic_layers(scaled(m_field_direction, s), s, 1.0);
    magnetic_layerinfo_t& top = this->m_layers.front();
    top.update_potentials();
    // With s = -1, a top potential of 2.0 + 0.1i and a magnetic potential of 0.5, w becomes 1.5 +
    // 0.1i; s = 1 gives 2.5 + 0.1i. Only the real part shifts.
    const double shift = s < 1 ? -top.m_magnetic_potential : top.m_magnetic_potential;
    const std::complex<double> w(top.m_potential.real() + shift, top.m_potential.imag());
    for (magnetic_layerinfo_t& record : this->m_layers) {
        record.m_reference = w;
        record.m_fixed_reference = true;
    }
}

template class abc_pnr_reflectivity_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity

template class ulvane::core::member_handler_h<
    ulvane::scattering::reflectivity::abc_pnr_reflectivity_h<ulvane::core::functor_t<double>>,
    ulvane::scattering::reflectivity::abc_reflectivity_h<ulvane::core::functor_t<double>,
                                                         ulvane::scattering::reflectivity::magnetic_layerinfo_t>>;
