/*
 * Runs a block of wave numbers through the record-by-record matrix recursion, each quantity held
 * as a column with one entry per point. start lays out the columns and sets S to the identity;
 * then, for each record downwards, add_interface forms its terms, L and X from the kz and S left
 * by the records above, and combine folds them into S. The two must alternate, because X is built
 * from the S12 that combine then overwrites. Scalar copies of the last point go into the records.
 */
#include "ulvane/scattering/reflectivity/stack_matrix_lanes.h"

#include <algorithm>
#include <utility>

#include "ulvane/scattering/reflectivity/stack_matrix.h"

namespace ulvane::scattering::reflectivity {

using lanes::cplx;

// Scratch columns: 0 to 31 the complex columns, 32 to 35 the reciprocals (1/p, X), 36 to 39 the
// terms without roughness, 40 to 43 a pair of ones, 44 to 51 a pair of denominators and one of
// quotients, 52 to 57 the exponents of a record, three columns of n side by side, 58 to 61 the
// exponentials minus 1 of the last two.
void stack_matrix_lanes::start(std::size_t n, const double* k, const double* k2, layerinfo_matrix_t& top) {
    // k is copied, but of k2 only the pointer is kept, so that array must outlive the last
    // add_interface. n must be at least 1, since the last point is read at n − 1.
    m_n = n;
    m_k2 = k2;
    lanes::complex_column* const columns[] = {&m_above,      &m_kz,          &m,   &p,   &e,   &l00, &l01,
                                              &l10,          &l11,           &s11, &s12, &s21, &s22, &one_plus_s12,
                                              &m_one_plus_r, &m_one_plus_l01};
    for (std::size_t c = 0; c < std::size(columns); ++c) *columns[c] = m_lanes.complex(2 * c);
    m_reciprocals = pair(32);
    m_bare = pair(36);
    m_ones = pair(40);
    std::fill_n(m_ones.all.re, 2 * n, 1.0);
    std::fill_n(m_ones.all.im, 2 * n, 0.0);
    std::copy_n(k, n, m_kz.re);
    std::fill_n(m_kz.im, n, 0.0);
    top.m_kz = m_kz.at(n - 1);
    for (const lanes::complex_column* one : {&s11, &s22, &one_plus_s12}) {
        std::fill_n(one->re, n, 1.0);
        std::fill_n(one->im, n, 0.0);
    }
    for (const lanes::complex_column* zero : {&s12, &s21}) {
        std::fill_n(zero->re, n, 0.0);
        std::fill_n(zero->im, n, 0.0);
    }
}

// A record without roughness has D = exp(0) = 1 and u = 1 − D = 0 and needs neither.
void stack_matrix_lanes::add_interface(layerinfo_matrix_t& record, const lanes::potential_column& potential,
                                       const lanes::potential_column& top) {
    const std::size_t n = m_n;
    // The swap makes the previous record's kz the one above and frees the older columns for the
    // new kz, without copying values.
    std::swap(m_above, m_kz);
    lanes::nonzero_wave_numbers(n, m_k2, potential, top, m_kz);
    const lanes::column_run denominators = pair(44), quotients = pair(48);
    const lanes::complex_column& k1 = m_above;
    const lanes::complex_column& k2 = m_kz;
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        denominators.part(0).set(i, k1[i] * 2.0);
        denominators.part(1).set(i, k1[i] + k2[i]);
    }
    // One division over 2n values serves both denominators, whose columns lie side by side: half
    // is 1/(2 k1), inverse_sum is 1/(k1 + k2).
    lanes::divide(2 * n, m_ones.all, denominators.all, quotients.all);
    const lanes::complex_column half = quotients.part(0), inverse_sum = quotients.part(1);
    const double sigma2 = record.m_sigma * record.m_sigma, d = record.m_thickness;
    const bool rough = sigma2 != 0.0;
    const lanes::column_run exponents = m_lanes.run(52, 3, n), minus_one = m_lanes.run(58, 2, n);
    const lanes::complex_column plus = exponents.part(0), damping = exponents.part(1), phase = exponents.part(2);
    // Without roughness only the phase is exponentiated, and its minus-1 values take the first
    // column, as damping_m1 is not read then.
    const lanes::complex_column damping_m1 = minus_one.part(0), phase_m1 = minus_one.part(rough ? 1 : 0);
    // The exponents, then, from their exponentials, the record's terms and the denominators of 1/p
    // and X; a loop for each kind of record, so that neither keeps a branch.
    const auto exponents_of = [&]<bool Rough>() {
        ULVANE_LANES_INDEPENDENT
        for (std::size_t i = 0; i < n; ++i) {
            const cplx difference = k1[i] - k2[i], sum = k1[i] + k2[i];
            bare_m().set(i, difference * half[i]);
            bare_p().set(i, sum * half[i]);
            if constexpr (Rough) {
                plus.set(i, -difference * difference * sigma2 * 0.5);
                damping.set(i, k1[i] * -2.0 * k2[i] * sigma2);
            }
            phase.set(i, {-k2.im[i] * d, k2.re[i] * d});
        }
    };
    const auto terms_of = [&]<bool Rough>() {
        ULVANE_LANES_INDEPENDENT
        for (std::size_t i = 0; i < n; ++i) {
            const cplx difference = k1[i] - k2[i];
            cplx r = difference * inverse_sum[i], one_minus_r = (k2[i] * 2.0) * inverse_sum[i],
                 one_plus_r = (k1[i] * 2.0) * inverse_sum[i], p_i = bare_p()[i], m_i = bare_m()[i];
            if constexpr (Rough) {
                // With D the damping, 1 − rD is formed as (2 k2 + (k1 − k2)(1 − D))/(k1 + k2),
                // which avoids subtracting near-equal numbers when k2 and 1 − D are small. For k1
                // = 3, k2 = 1, D = 0.5 the shift is 1, so r = 1/4, 1 − r = 3/4 and 1 + r = 5/4.
                const cplx shift = difference * -damping_m1[i];
                p_i = p_i * plus[i];
                // The two exponents add up to −(k1 + k2)²σ²/2: for k1 = 2, k2 = 1, σ² = 1 they are
                // −0.5 and −4, together −4.5.
                m_i = m_i * plus[i] * damping[i];
                r = difference * damping[i] * inverse_sum[i];
                one_minus_r = (k2[i] * 2.0 + shift) * inverse_sum[i];
                one_plus_r = (k1[i] * 2.0 - shift) * inverse_sum[i];
            }
            const cplx e_i = phase[i], em = phase_m1[i];
            m.set(i, m_i);
            p.set(i, p_i);
            e.set(i, e_i);
            l10.set(i, r);
            l11.set(i, one_minus_r * one_plus_r * p_i * e_i);
            m_one_plus_r.set(i, one_plus_r);
            // L01 is −r e², so 1 + L01 = (1 − r) − r(e² − 1), with e² − 1 taken as em(em + 2) to
            // keep its digits where e nears 1: em = −0.5 gives −0.75 = 0.25 − 1.
            m_one_plus_l01.set(i, one_minus_r - r * (em * (em + 2.0)));
            denominators.part(0).set(i, p_i);
            denominators.part(1).set(i, multiple_reflection_denominator(r, s12[i], one_plus_r, one_plus_s12[i]));
        }
    };
    if (rough) {
        exponents_of.template operator()<true>();
        lanes::exp_in_place(n, plus);
        // damping and phase are neighbouring columns, so one call over 2n covers both; plus needs
        // no minus-1 values.
        lanes::exp_expm1_in_place(2 * n, damping, damping_m1);
        terms_of.template operator()<true>();
    } else {
        exponents_of.template operator()<false>();
        lanes::exp_expm1_in_place(n, phase, phase_m1);
        terms_of.template operator()<false>();
    }
    lanes::divide(2 * n, m_ones.all, denominators.all, m_reciprocals.all);
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        const cplx a00 = e[i] * t()[i];
        l00.set(i, a00);
        l01.set(i, -(a00 * m[i]) * e[i]);
    }
    const std::size_t last = n - 1;
    record.m_kz = k2.at(last);
    record.m_kz_difference = k1.at(last) - k2.at(last);
    record.m_kz_sum = k1.at(last) + k2.at(last);
    record.m_refraction_minus = m.at(last);
    record.m_refraction_plus = p.at(last);
    record.m_phase = e.at(last);
    record.m_matrix = math::matrix2_t(l00.at(last), l01.at(last), l10.at(last), l11.at(last));
}

void stack_matrix_lanes::combine() {
    const std::size_t n = m_n;
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        const cplx through = l00[i] * x()[i], back = s22[i] * x()[i];
        const cplx carried = through * s12[i] * l11[i];
        // s21 is set before s11 because it needs the S11 of the records above, which the next line
        // overwrites.
        s21.set(i, s21[i] + back * l10[i] * s11[i]);
        s11.set(i, through * s11[i]);
        s12.set(i, carried + l01[i]);
        one_plus_s12.set(i, carried + m_one_plus_l01[i]);
        s22.set(i, back * l11[i]);
    }
}

void stack_matrix_lanes::combine(layerinfo_matrix_t& record) {
    combine();
    const std::size_t n = m_n;
    record.m_stack_s11 = s11.at(n - 1);
    record.m_stack_s12 = s12.at(n - 1);
}

}  // namespace ulvane::scattering::reflectivity
