/*
 * Works out the terms and the 2×2 matrix of one interface at one k from a record, the record above
 * it and the top medium. Records go from the top down, since each reads the kz left in the one
 * above.
 */
#include "ulvane/scattering/layerinfo/interface_complements.h"

#include "ulvane/math/complex_exp_expm1.h"
#include "ulvane/scattering/layerinfo/critical_edge.h"

namespace ulvane::scattering::reflectivity {

// 1 − r and 1 + r over the factor k1 + k2 are 2 k2 + (k1 − k2) u and 2 k1 − (k1 − k2) u, u = 1 − D.
interface_complements_t update_interface_terms(layerinfo_matrix_t& record, double k, const layerinfo_matrix_t& above,
                                               const layerinfo_matrix_t& top) {
    using cplx = std::complex<double>;
    update_wave_vector(record, k, top);
    // Replaced before the difference and sum are formed. Only this record's kz is covered here:
    // k1, a divisor below, must already be nonzero.
    record.m_kz = nonzero_wave_number(record.m_kz);
    const cplx k1 = above.m_kz, k2 = record.m_kz, difference = k1 - k2, sum = k1 + k2;
    record.m_kz_difference = difference;
    record.m_kz_sum = sum;
    const cplx half = 1.0 / (k1 * 2.0), inverse_sum = 1.0 / sum;
    // With σ = 0, D is 1 and these values stand: k1 = 0.02 and k2 = 0.01 give m = 0.25, p = 0.75,
    // r = 1/3, 1 − r = 2/3 and 1 + r = 4/3.
    cplx m = difference * half, p = sum * half, r = difference * inverse_sum;
    cplx one_minus_r = (k2 * 2.0) * inverse_sum, one_plus_r = (k1 * 2.0) * inverse_sum;
    const double sigma2 = record.m_sigma * record.m_sigma, d = record.m_thickness;
    if (sigma2 != 0.0) {
        const cplx plus = std::exp(-difference * difference * sigma2 * 0.5);
        const math::exp_expm1_t damping = math::exp_expm1(k1 * -2.0 * k2 * sigma2);
        const cplx shift = difference * -damping.expm1;
        p = p * plus;
        m = m * plus * damping.exp;
        r = difference * damping.exp * inverse_sum;
        one_minus_r = (k2 * 2.0 + shift) * inverse_sum;
        one_plus_r = (k1 * 2.0 - shift) * inverse_sum;
    }
    const math::exp_expm1_t phase = math::exp_expm1({-k2.imag() * d, k2.real() * d});
    const cplx e = phase.exp, l00 = e * (1.0 / p);
    record.m_refraction_minus = m;
    record.m_refraction_plus = p;
    record.m_phase = e;
    record.m_matrix = math::matrix2_t(l00, -(l00 * m) * e, r, one_minus_r * one_plus_r * p * e);
    // expm1 (expm1 + 2) is (e − 1)(e + 1) = e² − 1, which keeps its digits when the phase is
    // small.
    return {one_plus_r, one_minus_r - r * (phase.expm1 * (phase.expm1 + 2.0))};
}

// Beside the arithmetic it runs, which the matrix calculators call.
void layerinfo_matrix_t::update_interface(double k, const layerinfo_matrix_t& above, const layerinfo_matrix_t& top) {
    update_interface_terms(*this, k, above, top);
}

}  // namespace ulvane::scattering::reflectivity
