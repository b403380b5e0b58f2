#include "ulvane/scattering/reflectivity/pnr_reflection_matrix.h"

#include <cmath>
#include <cstddef>

namespace ulvane::scattering::reflectivity {

namespace {

std::complex<double> modulus_if_evanescent(std::complex<double> a) {
    return std::abs(a.real()) < spin_epsilon && a.imag() > 0.0 ? std::complex<double>(a.imag()) : a;
}

struct roughness_pair_t {
    spin_matrix_t c1 = spin_identity();
    spin_matrix_t c2 = spin_identity();
};

// The roughness matrices of the interface between q (above) and s (below). `top` marks the top
// interface, where the spin kind follows the sign of s's cosine alone.
roughness_pair_t roughness_matrices(const magnetic_layerinfo_t& q, const magnetic_layerinfo_t& s, bool magnetic,
                                    bool top) {
    const double sigma2 = s.m_sigma * s.m_sigma;
    if (sigma2 <= 0.0) return {};
    if (!magnetic) {
        const spin_vector_t& axis = q.m_polarisation_axis;
        return {spin_matrix_t::from_spin_eigenvalues(
                    roughness_factor_sum(q.m_kz_parallel[0], s.m_kz_parallel[0], sigma2),
                    roughness_factor_sum(q.m_kz_parallel[1], s.m_kz_parallel[1], sigma2), axis),
                spin_matrix_t::from_spin_eigenvalues(
                    roughness_factor_difference(q.m_kz_parallel[0], s.m_kz_parallel[0], sigma2),
                    roughness_factor_difference(q.m_kz_parallel[1], s.m_kz_parallel[1], sigma2), axis)};
    }
    const bool same_spin = top ? s.m_cosine >= 0.0
                               : std::abs(s.m_cosine) < spin_epsilon || std::abs(q.m_cosine) < spin_epsilon ||
                                     dot(s.m_polarisation_axis, q.m_polarisation_axis) >= 0.0;
    const int lower_plus = same_spin ? 0 : 1;
    const std::complex<double> f1 = roughness_factor_product(q.m_kz_parallel[0], s.m_kz_parallel[lower_plus], sigma2);
    const std::complex<double> f2 =
        roughness_factor_product(q.m_kz_parallel[1], s.m_kz_parallel[1 - lower_plus], sigma2);
    const bool axis_below = q.m_layer_magnetic_sld <= spin_epsilon && s.m_layer_magnetic_sld > spin_epsilon;
    return {spin_matrix_t::from_spin_eigenvalues(f1, f2, (axis_below ? s : q).m_axis), spin_identity()};
}

}  // namespace

std::complex<double> roughness_factor_product(std::complex<double> a, std::complex<double> b, double sigma2) {
    return std::exp(-2.0 * sigma2 * modulus_if_evanescent(a) * modulus_if_evanescent(b));
}

std::complex<double> roughness_factor_sum(std::complex<double> a, std::complex<double> b, double sigma2) {
    return std::exp(-(sigma2 / 2.0) * (a + b) * (a + b));
}

std::complex<double> roughness_factor_difference(std::complex<double> a, std::complex<double> b, double sigma2) {
    return std::exp(-(sigma2 / 2.0) * (a - b) * (a - b));
}

spin_matrix_t pnr_reflection_matrix(std::vector<magnetic_layerinfo_t>& layers, double k) {
    const std::size_t n = layers.size();
    magnetic_layerinfo_t& top = layers.front();
    top.update_top_wave_vectors(k);
    layers.back().update_wave_vectors(k, top);
    bool magnetic = false;
    for (const magnetic_layerinfo_t& layer : layers) magnetic = magnetic || layer.m_layer_magnetic_sld > spin_epsilon;
    const spin_matrix_t identity = spin_identity();
    spin_matrix_t r;
    for (std::size_t s = n; s-- > 1;) {
        const std::size_t q = s - 1;
        if (q > 0) layers[q].update_wave_vectors(k, top);
        const magnetic_layerinfo_t &upper = layers[q], &lower = layers[s];
        const roughness_pair_t c = roughness_matrices(upper, lower, magnetic, q == 0);
        const spin_matrix_t j = upper.m_inverse_wave * lower.m_wave;
        const spin_matrix_t numerator = (identity - j) * c.c1 + (identity + j) * c.c2 * r;
        const spin_matrix_t denominator = (identity + j) * c.c2 + (identity - j) * c.c1 * r;
        r = upper.m_phase * (numerator * denominator.inverse()) * upper.m_phase;
    }
    return r;
}

}  // namespace ulvane::scattering::reflectivity
