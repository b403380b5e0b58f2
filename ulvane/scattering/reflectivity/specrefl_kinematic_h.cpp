#include "ulvane/scattering/reflectivity/specrefl_kinematic_h.h"

#include <complex>
#include <cstddef>

namespace ulvane::scattering::reflectivity {

template <class F>
double specrefl_kinematic_h<F>::evaluate() {
    const double qc = this->scattering_vector();
    const double k = qc / 2.0;
    std::vector<layerinfo_kinematic_t>& layers = this->m_layers;
    const layerinfo_kinematic_t& top = layers.front();
    update_top_wave_vector(layers.front(), k);
    double z = 0.0;
    std::complex<double> a{};
    for (std::size_t j = 1; j < layers.size(); ++j) {
        layerinfo_kinematic_t& layer = layers[j];
        update_wave_vector(layer, k, top);
        const std::complex<double> above = layers[j - 1].m_kz;
        const double damping = std::exp(-2.0 * k * k * layer.m_sigma * layer.m_sigma);
        const std::complex<double> step = (above * above - layer.m_kz * layer.m_kz) / (4.0 * k * k) * damping;
        a += step * std::exp(std::complex<double>(0.0, qc * z));
        z += layer.m_thickness;
    }
    return std::norm(a);
}

template class specrefl_kinematic_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
