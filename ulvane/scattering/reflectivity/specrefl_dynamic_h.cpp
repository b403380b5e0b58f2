/*
 * Squares the modulus of the S21 left once the records are combined from the top down, for one
 * point or for a block. In a block, add_record must run on a record before combine takes it, and
 * the amplitudes are written to the end records only after the loop.
 */
#include "ulvane/scattering/reflectivity/specrefl_dynamic_h.h"

#include <complex>
#include <cstddef>
#include <vector>

#include "ulvane/scattering/reflectivity/stack_matrix.h"

namespace ulvane::scattering::reflectivity {

template <class F>
double specrefl_dynamic_h<F>::evaluate() {
    const double k = this->scattering_vector() / 2.0;
    return std::norm(combine_records(this->m_layers, k).s21);
}

// combine_records at every point of the block.
template <class F>
void specrefl_dynamic_h<F>::evaluate_block(const core::functor::evaluation_block& block, double* out) {
    const std::size_t n = block.size;
    stack_matrix_lanes& s = this->start_stack(block);
    std::vector<layerinfo_matrix_t>& records = this->m_layers;
    for (std::size_t j = 1; j < records.size(); ++j) {
        this->add_record(j);
        s.combine(records[j]);
    }
    // The records keep point n - 1 alone, so a block needs at least one point.
    records.front().m_transmitted = 1.0;
    records.front().m_reflected = s.s21.at(n - 1);
    records.back().m_reflected = 0.0;
    records.back().m_transmitted = s.s11.at(n - 1);
    for (std::size_t i = 0; i < n; ++i) out[i] = s.s21.re[i] * s.s21.re[i] + s.s21.im[i] * s.s21.im[i];
}

template class specrefl_dynamic_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
