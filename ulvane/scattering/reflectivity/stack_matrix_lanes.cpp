#include "ulvane/scattering/reflectivity/stack_matrix_lanes.h"

#include <algorithm>
#include <utility>

namespace ulvane::scattering::reflectivity {

using lanes::cplx;

// Scratch columns: 0 to 25 the complex columns, 26 to 37 three pairs (numerators, denominators,
// quotients), 38 to 43 the exponents of a record, three columns of n side by side, 44 to 47 the
// pair of the terms without roughness.
void stack_matrix_lanes::start(std::size_t n, const double* k, const double* k2, layerinfo_matrix_t& top) {
    m_n = n;
    m_k2 = k2;
    lanes::complex_column* const columns[] = {&m_above, &m_kz, &m,   &p,   &e,   &l00, &l01,
                                              &l10,     &l11,  &s11, &s12, &s21, &s22};
    for (std::size_t c = 0; c < std::size(columns); ++c) *columns[c] = m_lanes.complex(2 * c);
    m_bare = pair(44);
    std::copy_n(k, n, m_kz.re);
    std::fill_n(m_kz.im, n, 0.0);
    top.m_kz = m_kz.at(n - 1);
    for (const lanes::complex_column* one : {&s11, &s22}) {
        std::fill_n(one->re, n, 1.0);
        std::fill_n(one->im, n, 0.0);
    }
    for (const lanes::complex_column* zero : {&s12, &s21}) {
        std::fill_n(zero->re, n, 0.0);
        std::fill_n(zero->im, n, 0.0);
    }
}

// A record without roughness has the factors exp(0) = 1 and needs none.
void stack_matrix_lanes::add_interface(layerinfo_matrix_t& record, const lanes::potential_column& potential,
                                       const lanes::potential_column& top) {
    const std::size_t n = m_n;
    std::swap(m_above, m_kz);
    lanes::wave_numbers(n, m_k2, potential, top, m_kz);
    const lanes::column_run numerators = pair(26), denominators = pair(30), quotients = pair(34);
    const lanes::complex_column& k1 = m_above;
    const lanes::complex_column& k2 = m_kz;
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        numerators.part(0).set(i, k1[i] - k2[i]);
        numerators.part(1).set(i, k1[i] + k2[i]);
        denominators.part(0).set(i, k1[i] * 2.0);
        denominators.part(1).set(i, k1[i] * 2.0);
    }
    lanes::divide(2 * n, numerators.all, denominators.all, m_bare.all);
    const double sigma2 = record.m_sigma * record.m_sigma, d = record.m_thickness;
    const bool rough = sigma2 != 0.0;
    const lanes::column_run exponents = m_lanes.run(38, 3, n);
    const lanes::complex_column minus = exponents.part(0), plus = exponents.part(1), phase = exponents.part(2);
    const lanes::complex_column difference = numerators.part(0), sum = numerators.part(1);
    if (rough) {
        ULVANE_LANES_INDEPENDENT
        for (std::size_t i = 0; i < n; ++i) {
            minus.set(i, -sum[i] * sum[i] * sigma2 * 0.5);
            plus.set(i, -difference[i] * difference[i] * sigma2 * 0.5);
        }
    }
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) phase.set(i, {-k2.im[i] * d, k2.re[i] * d});
    lanes::exp_in_place(rough ? 3 * n : n, rough ? minus : phase);
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        m.set(i, rough ? bare_m()[i] * minus[i] : bare_m()[i]);
        p.set(i, rough ? bare_p()[i] * plus[i] : bare_p()[i]);
        e.set(i, phase[i]);
    }
    record.m_kz = k2.at(n - 1);
    record.m_kz_difference = difference.at(n - 1);
    record.m_kz_sum = sum.at(n - 1);
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        numerators.part(0).set(i, e[i]);
        numerators.part(1).set(i, m[i]);
        denominators.part(0).set(i, p[i]);
        denominators.part(1).set(i, p[i]);
    }
    lanes::divide(2 * n, numerators.all, denominators.all, quotients.all);
    const lanes::complex_column e_over_p = quotients.part(0), m_over_p = quotients.part(1);
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        l00.set(i, e_over_p[i]);
        l01.set(i, -e_over_p[i] * m[i] * e[i]);
        l10.set(i, m_over_p[i]);
        l11.set(i, (p[i] - m_over_p[i] * m[i]) * e[i]);
    }
    const std::size_t last = n - 1;
    record.m_refraction_minus = m.at(last);
    record.m_refraction_plus = p.at(last);
    record.m_phase = e.at(last);
    record.m_matrix = math::matrix2_t(l00.at(last), l01.at(last), l10.at(last), l11.at(last));
}

void stack_matrix_lanes::combine() {
    const std::size_t n = m_n;
    const lanes::column_run numerators = pair(26), denominators = pair(30), quotients = pair(34);
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        const cplx den = 1.0 - l10[i] * s12[i];
        numerators.part(0).set(i, l00[i]);
        numerators.part(1).set(i, s22[i]);
        denominators.part(0).set(i, den);
        denominators.part(1).set(i, den);
    }
    lanes::divide(2 * n, numerators.all, denominators.all, quotients.all);
    const lanes::complex_column through = quotients.part(0), back = quotients.part(1);
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        const cplx old_s11 = s11[i];
        s11.set(i, through[i] * old_s11);
        s12.set(i, through[i] * s12[i] * l11[i] + l01[i]);
        s21.set(i, s21[i] + back[i] * l10[i] * old_s11);
        s22.set(i, back[i] * l11[i]);
    }
}

void stack_matrix_lanes::combine(layerinfo_matrix_t& record) {
    combine();
    const std::size_t n = m_n;
    record.m_stack_s11 = s11.at(n - 1);
    record.m_stack_s12 = s12.at(n - 1);
}

}  // namespace ulvane::scattering::reflectivity
