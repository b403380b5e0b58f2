#pragma once

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/material/abc_unitcell_i.h"

namespace ulvane::scattering::material {

// The base of the cells whose six lattice values are of kind P (parameter_t, or functor_t<double>
// for the graded cells). It computes the volume, Cartesian positions and reciprocal vectors from
// the six accessors, read in the order α, β, γ, a, b, c, so that a cell that derives its values
// (a strained one) gets them right. The frame has b along y and a in the x-y plane.
template <class P>
class abc_unitcell_h : public abc_unitcell_i {
public:
    // c·a·b·√(1 − cos²α − cos²β − cos²γ + 2 cos α cos β cos γ), of the signed expression.
    double get_volume() const override;
    void to_cartesian(float x, float y, float z, double* X, double* Y, double* Z) const override;
    void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const override;
    // 2π√Q with the quadratic form Q of (h, k, l) in the reciprocal metric; (0, 0, 0) gives 0 and a
    // negative Q NaN. The integer products h², hk, ... are exact in 64 bits.
    double get_reciprocal_length(int h, int k, int l) const override;
};

}  // namespace ulvane::scattering::material

extern template class ulvane::scattering::material::abc_unitcell_h<ulvane::core::parameter_t>;
extern template class ulvane::scattering::material::abc_unitcell_h<ulvane::core::functor_t<double>>;
