#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"

#include <complex>
#include <cstddef>

namespace ulvane::scattering::reflectivity {

template <class F>
double specrefl_parratt_h<F>::evaluate() {
    const double k = this->scattering_vector() / 2.0;
    std::vector<layerinfo_parratt_t>& layers = this->m_layers;
    const layerinfo_parratt_t& top = layers.front();
    update_top_wave_vector(layers.front(), k);
    update_wave_vector(layers.back(), k, top);
    // No wave comes up from the substrate.
    std::complex<double> x{};
    for (std::size_t j = layers.size() - 1; j-- > 0;) {
        if (j > 0) update_wave_vector(layers[j], k, top);
        const layerinfo_parratt_t& below = layers[j + 1];
        const std::complex<double> r = below.fresnel_coefficient(layers[j]);
        const std::complex<double> phase = std::exp(std::complex<double>(0.0, 2.0) * below.m_kz * below.m_thickness);
        x = (r + x * phase) / (1.0 + r * x * phase);
    }
    return std::norm(x);
}

template class specrefl_parratt_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
