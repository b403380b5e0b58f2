/*
 * Folds the layer records into one scattering matrix, from the top medium down. combine_records
 * first sets the top record, then for each lower one derives its interface terms from the record
 * above, forms X with the S12 reached so far and lets combine replace S.
 */
#include "ulvane/scattering/reflectivity/stack_matrix.h"

#include <cstddef>

namespace ulvane::scattering::reflectivity {

std::complex<double> stack_matrix_t::multiple_reflection(const math::matrix2_t& l,
                                                         const interface_complements_t& c) const {
    return 1.0 / multiple_reflection_denominator(l.a10(), s12, c.one_plus_r, one_plus_s12);
}

void stack_matrix_t::combine(const math::matrix2_t& l, const interface_complements_t& c, std::complex<double> x) {
    const std::complex<double> through = l.a00() * x;
    const std::complex<double> back = s22 * x;
    const std::complex<double> carried = (through * s12) * l.a11();
    // s21 needs the old s11, so it is formed before s11 is replaced. From the identity, S12 = 0
    // gives X = 1 and the first combine yields S = L: s11 = l00, s12 = l01, s21 = l10, s22 = l11.
    const std::complex<double> s21_new = s21 + (back * l.a10()) * s11;
    s11 = through * s11;
    s12 = carried + l.a01();
    one_plus_s12 = carried + c.one_plus_l01;
    s21 = s21_new;
    s22 = back * l.a11();
}

stack_matrix_t combine_records(std::vector<layerinfo_matrix_t>& records, double k) {
    layerinfo_matrix_t& top = records.front();
    top.update_top(k);
    stack_matrix_t s;
    for (std::size_t j = 1; j < records.size(); ++j) {
        layerinfo_matrix_t& record = records[j];
        const interface_complements_t c = update_interface_terms(record, k, records[j - 1], top);
        s.combine(record.m_matrix, c, s.multiple_reflection(record.m_matrix, c));
        record.m_stack_s11 = s.s11;
        record.m_stack_s12 = s.s12;
    }
    top.m_transmitted = 1.0;
    top.m_reflected = s.s21;
    records.back().m_reflected = 0.0;
    records.back().m_transmitted = s.s11;
    return s;
}

}  // namespace ulvane::scattering::reflectivity
