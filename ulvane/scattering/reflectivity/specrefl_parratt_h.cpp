#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"

#include <algorithm>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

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

// The recursion of `evaluate` a layer at a time over all points. The first step takes X = r, which
// is what (r + 0 φ)/(1 + r 0 φ) gives, and needs no phase of the substrate; a record without
// roughness needs no damping, whose factor would be exp(0) = 1.
template <class F>
void specrefl_parratt_h<F>::evaluate_block(const core::functor::evaluation_block& block, double* out) {
    using namespace lanes;
    const std::size_t n = block.size;
    double* const k = m_lanes.column(0);
    double* const k2 = m_lanes.column(1);
    this->half_scattering_vectors(block, k);
    std::vector<layerinfo_parratt_t>& layers = this->m_layers;
    record_potentials& potentials = this->m_potentials;
    const potential_column& top = potentials.top();
    for (std::size_t i = 0; i < n; ++i) k2[i] = k[i] * k[i];
    complex_column below = m_lanes.complex(2), above = m_lanes.complex(4);
    const complex_column x = m_lanes.complex(6), r = m_lanes.complex(8), numerator = m_lanes.complex(10),
                         denominator = m_lanes.complex(12);
    // The exponents of the damping and of the phase side by side, so that one call takes both.
    const complex_column damping{m_lanes.column(14), m_lanes.column(16)};
    const complex_column phase{damping.re + n, damping.im + n};
    wave_numbers(n, k2, potentials.of(layers, layers.size() - 1), top, below);
    layers.back().m_kz = below.at(n - 1);
    for (std::size_t j = layers.size() - 1; j-- > 0;) {
        if (j > 0) {
            wave_numbers(n, k2, potentials.of(layers, j), top, above);
        } else {
            std::copy_n(k, n, above.re);
            std::fill_n(above.im, n, 0.0);
        }
        layers[j].m_kz = above.at(n - 1);
        const layerinfo_parratt_t& lower = layers[j + 1];
        const double sigma = lower.m_sigma, d = lower.m_thickness;
        const bool rough = sigma != 0.0, first = j + 2 == layers.size();
        for (std::size_t i = 0; i < n; ++i) {
            numerator.set(i, above[i] - below[i]);
            denominator.set(i, above[i] + below[i]);
        }
        if (rough)
            for (std::size_t i = 0; i < n; ++i) damping.set(i, below[i] * -2.0 * above[i] * sigma * sigma);
        if (!first)
            for (std::size_t i = 0; i < n; ++i) phase.set(i, {-(2.0 * below.im[i]) * d, 2.0 * below.re[i] * d});
        divide(n, numerator, denominator, r);
        if (rough || !first) exp_in_place((rough ? n : 0) + (first ? 0 : n), rough ? damping : phase);
        if (rough)
            for (std::size_t i = 0; i < n; ++i) r.set(i, r[i] * damping[i]);
        if (first) {
            std::copy_n(r.re, n, x.re);
            std::copy_n(r.im, n, x.im);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const cplx xp = x[i] * phase[i];
                numerator.set(i, r[i] + xp);
                denominator.set(i, 1.0 + r[i] * xp);
            }
            divide(n, numerator, denominator, x);
        }
        std::swap(below, above);
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = x.re[i] * x.re[i] + x.im[i] * x.im[i];
}

template class specrefl_parratt_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
