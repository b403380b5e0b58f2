#include "ulvane/scattering/reflectivity/stack_matrix.h"

#include <cstddef>

namespace ulvane::scattering::reflectivity {

void stack_matrix_t::combine(const math::matrix2_t& l) {
    const std::complex<double> den = 1.0 - l.a10() * s12;
    const std::complex<double> through = l.a00() / den;
    const std::complex<double> back = s22 / den;
    const std::complex<double> s11_new = through * s11;
    const std::complex<double> s12_new = (through * s12) * l.a11() + l.a01();
    const std::complex<double> s21_new = s21 + (back * l.a10()) * s11;
    s22 = back * l.a11();
    s11 = s11_new;
    s12 = s12_new;
    s21 = s21_new;
}

stack_matrix_t combine_records(std::vector<layerinfo_matrix_t>& records, double k) {
    layerinfo_matrix_t& top = records.front();
    top.update_top(k);
    stack_matrix_t s;
    for (std::size_t j = 1; j < records.size(); ++j) {
        layerinfo_matrix_t& record = records[j];
        record.update_interface(k, records[j - 1], top);
        s.combine(record.m_matrix);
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
