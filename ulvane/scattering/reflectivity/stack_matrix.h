#pragma once

#include <complex>
#include <vector>

#include "ulvane/math/transfer_matrix_t.h"
#include "ulvane/scattering/layerinfo/interface_complements.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reflectivity/complex_magnitude.h"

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
    // 1 + S12, carried for where S12 nears −1: above a layer at its critical edge.
    std::complex<double> one_plus_s12{1.0, 0.0};

    // X = 1/(1 − L10 S12) of the record below, of matrix L (layerinfo_matrix_t::m_matrix) and
    // complements c.
    std::complex<double> multiple_reflection(const math::matrix2_t& l, const interface_complements_t& c) const;
    // Adds the record below, X its multiple_reflection.
    void combine(const math::matrix2_t& l, const interface_complements_t& c, std::complex<double> x);
};

// 1 − r S of a reflection coefficient r and the S12 of the records above, the denominator of the
// multiple reflections in the layer between: where S is nearer −1 than 0 as (1 + r) + (1 + S) −
// (1 + r)(1 + S), which keeps the digits that 1 − rS loses where r and S both near −1, as they do
// at the edges of the layer.
template <class C>
C multiple_reflection_denominator(C r, C s, C one_plus_r, C one_plus_s) {
    return choose(magnitude(one_plus_s) < magnitude(s), (one_plus_r + one_plus_s) - one_plus_r * one_plus_s,
                  1.0 - r * s);
}

// The dynamic recursion over all records at the incident wave number k (N ≥ 2 records): record
// 0's potential and kz = k; for each record below, its interface terms and matrix, the combined
// matrix down to it kept in its m_stack_s11 and m_stack_s12; record 0 transmits 1 and reflects
// S21, the substrate reflects 0 and transmits S11. Returns the combined matrix of the whole stack.
stack_matrix_t combine_records(std::vector<layerinfo_matrix_t>& records, double k);

}  // namespace ulvane::scattering::reflectivity
