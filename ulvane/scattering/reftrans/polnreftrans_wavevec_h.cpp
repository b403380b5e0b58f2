/*
 * Yields one spin element of a layer's wave-vector matrix, with no reflection or amplitude
 * recursion. Layer data is set up only when stale, while wave vectors are recomputed at every
 * evaluation.
 */
#include "ulvane/scattering/reftrans/polnreftrans_wavevec_h.h"

#include <cstddef>

namespace ulvane::scattering::reftrans {

template <class F>
std::complex<double> polnreftrans_wavevec_h<F>::evaluate() {
    const std::size_t index = this->checked_layer_index();
    const double k = core::operand_value(this->m_k);
    if (this->m_dirty) setup_wave_layers();
    const double x = reflectivity::floored_magnitude(k);
    reflectivity::magnetic_wvinfo_t& top = this->m_layers.front();
    // The top record comes first and is its own reference, so the layers below are updated against
    // it at the current k.
    for (reflectivity::magnetic_wvinfo_t& record : this->m_layers) record.update_wave_vectors(x, top);
    return reflectivity::spin_element(this->m_layers[index].m_wave, this->polariser(), this->analyser());
}

template <class F>
void polnreftrans_wavevec_h<F>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    this->visit_inputs(visitor, depth);
}

template <class F>
void polnreftrans_wavevec_h<F>::setup_wave_layers() {
    // Called for the cached axes and the field check; a zero field throws here, leaving the
    // records marked stale.
    this->read_polarisation();
    for (reflectivity::magnetic_wvinfo_t& record : this->m_layers) {
        record.m_source = this->m_source;
        record.m_material = record.getp()->get_material();
        record.m_direction = reflectivity::magnetization_direction(*record.getp());
    }
    this->m_dirty = false;
}

template class polnreftrans_wavevec_h<core::functor_t<std::complex<double>>>;

}  // namespace ulvane::scattering::reftrans
