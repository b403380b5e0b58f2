/*
 * Computes kz for the records from the top down and returns the one at the layer index, without
 * running the amplitude recursion.
 */
#include "ulvane/scattering/reftrans/reftrans_scatvec_h.h"

#include <cstddef>
#include <cstdint>

namespace ulvane::scattering::reftrans {

template <class F>
std::complex<double> reftrans_scatvec_h<F>::evaluate() {
    const double k = this->wave_number();
    this->prepare_records();
    std::vector<reflectivity::layerinfo_pm_t>& layers = this->m_layers;
    reflectivity::update_top_wave_vector(layers.front(), k);
    // The top record is updated first because every other layer takes it as reference.
    for (std::size_t j = 1; j < layers.size(); ++j) reflectivity::update_wave_vector(layers[j], k, layers.front());
    // A negative index wraps to a huge unsigned value, -1 to 2^64 - 1, so at() throws.
    const auto index = static_cast<std::uint64_t>(static_cast<std::int64_t>(this->layer_index()));
    return layers.at(static_cast<std::size_t>(index)).m_kz;
}

template class reftrans_scatvec_h<core::functor_t<std::complex<double>>>;

}  // namespace ulvane::scattering::reftrans
