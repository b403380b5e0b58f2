/*
 * Yields one spin element of a chosen layer's amplitude matrix, after reflection matrices are
 * computed upwards and amplitudes carried down to that layer.
 */
#include "ulvane/scattering/reftrans/polnreftrans_layer_amplitude_h.h"

#include <cstddef>

namespace ulvane::scattering::reftrans {

template <class F, class Amplitude>
std::complex<double> polnreftrans_layer_amplitude_h<F, Amplitude>::evaluate() {
    const std::size_t index = this->checked_layer_index();
    this->compute_reflection_matrices(this->wave_number());
    // Each step needs the record above, so none can be skipped; index 0 runs no step.
    for (std::size_t j = 1; j <= index; ++j) this->propagate_amplitudes(j);
    return reflectivity::spin_element(Amplitude::of(this->m_layers[index]), this->polariser(), this->analyser());
}

template class polnreftrans_layer_amplitude_h<core::functor_t<std::complex<double>>, reflected_amplitude_t>;
template class polnreftrans_layer_amplitude_h<core::functor_t<std::complex<double>>, transmitted_amplitude_t>;

}  // namespace ulvane::scattering::reftrans
