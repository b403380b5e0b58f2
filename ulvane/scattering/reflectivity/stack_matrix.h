#pragma once

#include <complex>
#include <vector>

#include "ulvane/math/transfer_matrix_t.h"
#include "ulvane/scattering/layerinfo/layer_records.h"

namespace ulvane::scattering::reflectivity {

// The elements S11, S12, S21, S22 of the combined scattering matrix of the records from the top
// medium down to the current one: it maps (the incident amplitude in the top medium, the up-going
// amplitude in the current layer) to (the down-going amplitude in the current layer, the
// reflected amplitude in the top medium). Starts as the identity.
struct stack_matrix_t {
    std::complex<double> s11{1.0, 0.0};
    std::complex<double> s12{};
    std::complex<double> s21{};
    std::complex<double> s22{1.0, 0.0};

    // Adds the record below, of matrix L (layerinfo_matrix_t::m_matrix).
    void combine(const math::matrix2_t& l);
};

// The dynamic recursion over all records at the incident wave number k (N ≥ 2 records): record
// 0's potential and kz = k; for each record below, its interface terms and matrix, the combined
// matrix down to it kept in its m_stack_s11 and m_stack_s12; record 0 transmits 1 and reflects
// S21, the substrate reflects 0 and transmits S11. Returns the combined matrix of the whole stack.
stack_matrix_t combine_records(std::vector<layerinfo_matrix_t>& records, double k);

}  // namespace ulvane::scattering::reflectivity
