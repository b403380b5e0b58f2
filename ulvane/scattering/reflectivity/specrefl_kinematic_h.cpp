/*
 * Sums one complex term per interface from the top medium down and returns the squared modulus of
 * the sum. A term needs only the kz on either side of its interface, the roughness of the record
 * below and the depth, so nothing runs back up the stack. The point path does this for one k; the
 * block path holds each quantity as a column over the points and finishes an interface before it
 * goes to the next.
 */
#include "ulvane/scattering/reflectivity/specrefl_kinematic_h.h"

#include <algorithm>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace ulvane::scattering::reflectivity {

template <class F>
double specrefl_kinematic_h<F>::evaluate() {
    const double qc = this->scattering_vector();
    const double k = qc / 2.0;
    std::vector<layerinfo_kinematic_t>& layers = this->m_layers;
    const layerinfo_kinematic_t& top = layers.front();
    // The first interface reads this record's kz as `above`, so it is set before the loop.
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
        // Added after the term, so the first interface lies at depth 0: records of thickness 70
        // and 30 below the top put the interfaces at 0, 70 and 100.
        z += layer.m_thickness;
    }
    return std::norm(a);
}

// The sum of `evaluate` an interface at a time over all points; the phase exp(i Qc z) is
// cos + i sin of Qc z, and a record without roughness needs no damping, whose factor would be
// exp(0) = 1.
template <class F>
void specrefl_kinematic_h<F>::evaluate_block(const core::functor::evaluation_block& block, double* out) {
    using namespace lanes;
    namespace vm = core::functor::vector_math;
    const std::size_t n = block.size;
    double* const k = m_lanes.column(0);
    double* const k2 = m_lanes.column(1);
    double* const damping = m_lanes.column(2);
    double* const sine = m_lanes.column(3);
    double* const cosine = m_lanes.column(4);
    this->half_scattering_vectors(block, k);
    std::vector<layerinfo_kinematic_t>& layers = this->m_layers;
    record_potentials& potentials = this->m_potentials;
    const potential_column& top = potentials.top();
    for (std::size_t i = 0; i < n; ++i) k2[i] = k[i] * k[i];
    // Three complex columns of two each, 5 to 10, fill the scratch's eleven after the five real
    // ones.
    complex_column above = m_lanes.complex(5), below = m_lanes.complex(7);
    const complex_column a = m_lanes.complex(9);
    std::copy_n(k, n, above.re);
    std::fill_n(above.im, n, 0.0);
    std::fill_n(a.re, n, 0.0);
    std::fill_n(a.im, n, 0.0);
    layers.front().m_kz = above.at(n - 1);
    double z = 0.0;
    for (std::size_t j = 1; j < layers.size(); ++j) {
        layerinfo_kinematic_t& layer = layers[j];
        wave_numbers(n, k2, potentials.of(layers, j), top, below);
        layer.m_kz = below.at(n - 1);
        const double sigma = layer.m_sigma;
        if (sigma != 0.0) {
            for (std::size_t i = 0; i < n; ++i) damping[i] = -2.0 * k[i] * k[i] * sigma * sigma;
            vm::exp(n, damping, damping);
        } else {
            std::fill_n(damping, n, 1.0);
        }
        // The column holds the angle Qc z = 2kz first, and sincos then overwrites it with its
        // sine.
        for (std::size_t i = 0; i < n; ++i) sine[i] = 2.0 * k[i] * z;
        vm::sincos(n, sine, sine, cosine);
        for (std::size_t i = 0; i < n; ++i) {
            const double scale = 4.0 * k[i] * k[i];
            const cplx difference = above[i] * above[i] - below[i] * below[i];
            const cplx step{difference.re / scale * damping[i], difference.im / scale * damping[i]};
            a.set(i, a[i] + step * cplx{cosine[i], sine[i]});
        }
        // The kz below this interface is the one above the next; the other column is free to be
        // overwritten.
        std::swap(above, below);
        z += layer.m_thickness;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = a.re[i] * a.re[i] + a.im[i] * a.im[i];
}

template class specrefl_kinematic_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
