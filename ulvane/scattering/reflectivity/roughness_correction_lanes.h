#pragma once

#include <cstddef>

#include "ulvane/scattering/reflectivity/complex_lanes.h"
#include "ulvane/scattering/reflectivity/stack_matrix_lanes.h"

namespace ulvane::scattering::reflectivity {

// An interface whose σ² is at or below this adds no term of its own to the matrix calculator's
// roughness correction.
inline constexpr double smallest_correction_sigma2 = 2.220446049250313e-16;

// The block form of the roughness correction of specrefl_matrix_lr_h: for every point of a block,
// the correction Δ to S21 and the elements G(0,1), G(0,3), G(1,1) and G(1,3) of its 4x4 matrix G.
// Only these reach Δ, and the transport of G takes them from each other alone, so the other
// twelve are not formed; the products are those of the point path with its zero terms left out.
class roughness_correction_lanes {
public:
    // G = 0 and Δ = 0 at the n points.
    void start(std::size_t n);
    // The interface above the current record of s, of roughness σ, with the terms, matrix and X
    // that s holds for it and the S of the records above: Δ and G stepped past it. Called before s
    // combines the record.
    void add_interface(const stack_matrix_lanes& s, double sigma);

    lanes::complex_column delta() const { return m_delta; }

private:
    template <bool Rough>
    void step(const stack_matrix_lanes& s);

    std::size_t m_n = 0;
    lanes::complex_column m_delta{}, m_g01{}, m_g03{}, m_g11{}, m_g13{};
    // The seven distinct exponentials of the interface term D, seven columns of n side by side.
    lanes::column_run m_exponentials{};
    lanes::scratch<24> m_lanes;
};

}  // namespace ulvane::scattering::reflectivity
