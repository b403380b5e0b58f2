#include "ulvane/scattering/reflectivity/pnr_reflection_matrix.h"

#include <cmath>
#include <cstddef>

namespace ulvane::scattering::reflectivity {

namespace {

struct roughness_pair_t {
    spin_matrix_t c1 = spin_identity();
    spin_matrix_t c2 = spin_identity();
};

// Which of a record's kz∥ belongs to its spin state along n: the + one (0) unless its + state,
// along `up`, points against n.
int state_along(const spin_vector_t& up, const spin_vector_t& n) { return dot(up, n) < 0.0 ? 1 : 0; }

// The roughness matrices of the interface between q (above) and s (below), σ that of s. `top`
// marks the top interface. A magnetic sample takes the Névot-Croce factor of each spin state along
// the axis of the pair's record that splits the states (q's unless only s splits them; the top
// medium's Zeeman term counts), the states of both records taken along that axis, so that a
// collinear sample splits into its two scalar problems. Without magnetic records only a Zeeman
// term of the top medium splits the states, along its axis.
roughness_pair_t roughness_matrices(const magnetic_layerinfo_t& q, const magnetic_layerinfo_t& s, bool magnetic,
                                    bool top) {
    const double sigma2 = s.m_sigma * s.m_sigma;
    if (sigma2 <= 0.0) return {};
    if (!magnetic) {
        const spin_vector_t& axis = q.m_axis;
        return {spin_matrix_t::from_spin_eigenvalues(
                    roughness_factor_sum(q.m_kz_parallel[0], s.m_kz_parallel[0], sigma2),
                    roughness_factor_sum(q.m_kz_parallel[1], s.m_kz_parallel[1], sigma2), axis),
                spin_matrix_t::from_spin_eigenvalues(
                    roughness_factor_difference(q.m_kz_parallel[0], s.m_kz_parallel[0], sigma2),
                    roughness_factor_difference(q.m_kz_parallel[1], s.m_kz_parallel[1], sigma2), axis)};
    }
    const bool axis_below = q.m_magnetic_sld <= spin_epsilon && s.m_magnetic_sld > spin_epsilon;
    // The top medium's kz∥ are its kz, split along its magnetic axis.
    return {spin_roughness(q, top ? q.m_axis : q.m_polarisation_axis, s, s.m_polarisation_axis,
                           (axis_below ? s : q).m_axis, sigma2),
            spin_identity()};
}

}  // namespace

spin_matrix_t spin_roughness(const magnetic_layerinfo_t& q, const spin_vector_t& q_up, const magnetic_layerinfo_t& s,
                             const spin_vector_t& s_up, const spin_vector_t& n, double sigma2) {
    const int above = state_along(q_up, n), below = state_along(s_up, n);
    const std::complex<double> along = roughness_factor_product(q.m_kz_parallel[above], s.m_kz_parallel[below], sigma2);
    const std::complex<double> against =
        roughness_factor_product(q.m_kz_parallel[1 - above], s.m_kz_parallel[1 - below], sigma2);
    return spin_matrix_t::from_spin_eigenvalues(along, against, n);
}

std::complex<double> roughness_factor_product(std::complex<double> a, std::complex<double> b, double sigma2) {
    return std::exp(-2.0 * sigma2 * a * b);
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
