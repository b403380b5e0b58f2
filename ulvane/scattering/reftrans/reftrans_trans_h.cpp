/*
 * Checks the index, reads k, refreshes the records and runs the stack recursion in
 * layer_amplitudes, then returns the down-going amplitude of the record it hands back.
 */
#include "ulvane/scattering/reftrans/reftrans_trans_h.h"

#include "ulvane/scattering/reftrans/stack_amplitudes.h"

namespace ulvane::scattering::reftrans {

template <class F>
std::complex<double> reftrans_trans_h<F>::evaluate() {
    const std::size_t index = this->checked_layer_index();
    const double k = this->wave_number();
    this->prepare_records();
    return layer_amplitudes(this->m_layers, index, k).m_transmitted;
}

template class reftrans_trans_h<core::functor_t<std::complex<double>>>;

}  // namespace ulvane::scattering::reftrans
