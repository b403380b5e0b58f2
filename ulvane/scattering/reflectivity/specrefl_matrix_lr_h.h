#pragma once

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"
#include "ulvane/scattering/reflectivity/abc_stack_reflectivity_h.h"
#include "ulvane/scattering/reflectivity/roughness_correction_lanes.h"

namespace ulvane::scattering::reflectivity {

// The dynamical reflection amplitude S21 plus a second-order roughness correction Δ, carried
// through the stack in 4x4 matrices (a rough interface adds its own term; the terms of the
// interfaces above are transported down); the value |S21 + Δ|², kept in m_result. With every σ²
// at or below 2.220446049250313e-16 it equals the dynamical one.
//
// The correction carries the covariance of the combined matrix down the stack but not the
// second-order shifts of its mean elements S11, S12 and S22, which reach S21 at every interface
// below; so its error grows with the number of rough interfaces, most near a critical edge. That
// is the method, not a slip of this code: 40 × [Ni 70 Å / Ti 30 Å] on Si, σ = 3 Å, Q = 0.02 Å⁻¹
// gives 0.141 against 0.306 for the exact reflectivity of the error-function profile and 0.305
// for Névot-Croce (the Parratt and dynamic calculators); 10% off at 10 periods, 54% at 40.
//
// A block of Q goes through the records together, read once for it; its values are those of the
// point path within rounding, and the records and m_result keep what the block's last point leaves.
// Near the critical edge of a layer of a sample with a correction, where the plain form of the
// correction's interface terms would lose the digits of (k/kz)², the point path forms them so that
// they cancel by construction, and the block's points there take its value (specrefl_matrix_lr_h.cpp).
template <class F>
class specrefl_matrix_lr_h final : public abc_stack_reflectivity_h<F> {
public:
    using abc_stack_reflectivity_h<F>::abc_stack_reflectivity_h;
    specrefl_matrix_lr_h() = default;
    // As the base copies; the copy's last result is 0 until it is evaluated.
    specrefl_matrix_lr_h(const specrefl_matrix_lr_h& other) : abc_stack_reflectivity_h<F>(other) {}

    specrefl_matrix_lr_h* clone() const override { return new specrefl_matrix_lr_h(*this); }
    double evaluate() override;
    void evaluate_block(const core::functor::evaluation_block& block, double* out) override;

    double last_result() const { return m_result; }

private:
    double m_result = 0.0;
    roughness_correction_lanes m_correction;
};

}  // namespace ulvane::scattering::reflectivity

extern template class ulvane::scattering::reflectivity::abc_reflectivity_h<
    ulvane::core::functor_t<double>, ulvane::scattering::reflectivity::layerinfo_matrix_t>;
extern template class ulvane::scattering::reflectivity::specrefl_matrix_lr_h<ulvane::core::functor_t<double>>;
