/*
 * Evaluates the polarised wave field at a depth inside the sample. Each evaluation refreshes the
 * reflection matrices from the substrate up, then walks down from the top, propagating amplitudes
 * until it reaches the layer holding the depth. There the down-going and up-going parts are
 * combined into one matrix, which the Value policy reduces to a complex number. The walk also
 * writes the bottom depths that the evaluation reads back.
 */
#include "ulvane/scattering/reftrans/polnreftrans_depth_h.h"

#include <cstddef>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::scattering::reftrans {

template <class F, class Value>
polnreftrans_depth_h<F, Value>::polnreftrans_depth_h(core::functor_t<double> k, multilayer_t multilayer,
                                                     core::setting_t layer_index, core::vector_t field,
                                                     core::parameter_t polariser, core::parameter_t analyser,
                                                     source_t source, core::functor_t<double> depth)
    : base_type(std::move(k), std::move(multilayer), std::move(layer_index), std::move(field), std::move(polariser),
                std::move(analyser), std::move(source)),
      m_depth(std::move(depth)) {}

template <class F, class Value>
polnreftrans_depth_h<F, Value>::polnreftrans_depth_h(const polnreftrans_depth_h& other) : base_type(other) {
    core::copy_members(*this, other);
}

// Needs compute_reflection_matrices to have run for the current k, because each propagation starts
// from the record above and the first one from the top medium's amplitudes. With layers 10 and 20
// thick and z = 15, the first bottom is 10 and fails the test; the second is 30, and 10 <= 15 < 30
// selects record 2.
template <class F, class Value>
std::size_t polnreftrans_depth_h<F, Value>::layer_at(double z) {
    if (z <= 0.0) return 0;
    const std::size_t last = this->m_layers.size() - 1;
    double bottom = 0.0;
    for (std::size_t j = 1; j < last; ++j) {
        reflectivity::magnetic_layerinfo_t& record = this->m_layers[j];
        bottom += record.m_thickness;
        record.m_bottom_depth = bottom;
        this->propagate_amplitudes(j);
        // The interval is half-open, so a depth exactly on an interface belongs to the layer below
        // it, and a layer of zero thickness is passed over though its amplitudes are still
        // propagated.
        if (bottom - record.m_thickness <= z && z < bottom) return j;
    }
    // No finite layer held z; the substrate takes the depth of its upper boundary, the sum of all
    // the thicknesses above.
    this->m_layers[last].m_bottom_depth = bottom;
    this->propagate_amplitudes(last);
    return last;
}

template <class F, class Value>
std::complex<double> polnreftrans_depth_h<F, Value>::evaluate() {
    const double z = core::operand_value(m_depth);
    this->compute_reflection_matrices(this->wave_number());
    const reflectivity::magnetic_layerinfo_t& record = this->m_layers[layer_at(z)];
    // Distance below the layer's top, since the amplitudes refer to that interface: for z = 15 in
    // a layer from 10 to 30 this is 15 − (30 − 20) = 5.
    const double local = z - (record.m_bottom_depth - record.m_thickness);
    const std::complex<double> i(0.0, 1.0);
    // Each spin eigenvalue has its own wave number, so the exponential is taken per eigenvalue and
    // turned into a matrix along the record's axis; sign +1 is the down-going wave, −1 the
    // up-going one.
    const auto propagator = [&](double sign) {
        return reflectivity::spin_matrix_t::from_spin_eigenvalues(
            std::exp(sign * i * record.m_kz[0] * local), std::exp(sign * i * record.m_kz[1] * local), record.m_axis);
    };
    const reflectivity::spin_matrix_t psi =
        propagator(1.0) * record.m_transmitted + propagator(-1.0) * record.m_reflected;
    // The cached axes are read only now, after the reflection call above has had its chance to
    // refresh them.
    return Value::of(psi, {this->polariser(), this->analyser(), this->m_polariser_axis, this->m_analyser_axis});
}

}  // namespace ulvane::scattering::reftrans

#define ULVANE_POLNREFTRANS_DEPTH_INSTANCE(Value)                                                                    \
    template class ulvane::scattering::reftrans::polnreftrans_depth_h<ulvane::core::functor_t<std::complex<double>>, \
                                                                      ulvane::scattering::reftrans::Value>;          \
    template class ulvane::core::member_handler_h<                                                                   \
        ulvane::scattering::reftrans::polnreftrans_depth_h<ulvane::core::functor_t<std::complex<double>>,            \
                                                           ulvane::scattering::reftrans::Value>,                     \
        ulvane::scattering::reftrans::abc_polreftrans_h<ulvane::core::functor_t<std::complex<double>>,               \
                                                        ulvane::scattering::reflectivity::magnetic_layerinfo_t>>;
ULVANE_POLNREFTRANS_DEPTH_INSTANCE(wave_function_element_t)
ULVANE_POLNREFTRANS_DEPTH_INSTANCE(wave_function_density_t)
#undef ULVANE_POLNREFTRANS_DEPTH_INSTANCE
