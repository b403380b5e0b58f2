#pragma once

#include <cstddef>

#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reflectivity/complex_lanes.h"

namespace ulvane::scattering::reflectivity {

// The block form of the matrix records' steps (interface_complements.h, stack_matrix.h): for every
// point of a block at once, the interface terms and matrix of one record after the other, and the
// combined matrix S of the records from the top down. Each record is left with the values of
// the block's last point, as the point path leaves it after that point.
class stack_matrix_lanes {
public:
    // The top medium at the n points of wave number k (k2 = k²): kz = k, S the identity.
    void start(std::size_t n, const double* k, const double* k2, layerinfo_matrix_t& top);
    // The next record below the current one, of these potentials and the top medium's: its kz, m,
    // p, phase e, matrix L and complements at every point, as update_interface_terms forms them,
    // and X = 1/(1 − L10 S12) with the S of the records above; the record becomes the current one.
    void add_interface(layerinfo_matrix_t& record, const lanes::potential_column& potential,
                       const lanes::potential_column& top);
    // S ← S combined with the current record's L (stack_matrix_t::combine).
    void combine();
    // The same, and the record keeps the new S11 and S12 of the last point.
    void combine(layerinfo_matrix_t& record);

    std::size_t size() const { return m_n; }
    // kz of the record above the current one, and of the current one.
    const lanes::complex_column& kz_above() const { return m_above; }
    const lanes::complex_column& kz() const { return m_kz; }
    // The current record's terms and matrix.
    lanes::complex_column m, p, e, l00, l01, l10, l11;
    // Its interface terms without roughness, (k1 − k2)/(2 k1) and (k1 + k2)/(2 k1), k1 the kz above.
    lanes::complex_column bare_m() const { return m_bare.part(0); }
    lanes::complex_column bare_p() const { return m_bare.part(1); }
    // 1/p, and X.
    lanes::complex_column t() const { return m_reciprocals.part(0); }
    lanes::complex_column x() const { return m_reciprocals.part(1); }
    // The combined matrix down to the current record, and 1 + S12.
    lanes::complex_column s11, s12, s21, s22, one_plus_s12;

private:
    // Two columns of n values side by side.
    lanes::column_run pair(std::size_t column) { return m_lanes.run(column, 2, m_n); }

    std::size_t m_n = 0;
    const double* m_k2 = nullptr;
    lanes::complex_column m_above, m_kz, m_one_plus_r, m_one_plus_l01;
    lanes::column_run m_bare{}, m_reciprocals{}, m_ones{};
    lanes::scratch<62> m_lanes;
};

}  // namespace ulvane::scattering::reflectivity
