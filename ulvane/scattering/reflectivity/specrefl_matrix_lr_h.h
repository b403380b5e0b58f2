#pragma once

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"
#include "ulvane/scattering/reflectivity/layer_records.h"

namespace ulvane::scattering::reflectivity {

// The dynamical reflection amplitude S21 plus a second-order roughness correction Δ, carried
// through the stack in 4x4 matrices (a rough interface adds its own term; the terms of the
// interfaces above are transported down); the value |S21 + Δ|², kept in m_result. With every σ²
// at or below 2.220446049250313e-16 it equals the dynamical one.
template <class F>
class specrefl_matrix_lr_h final : public abc_reflectivity_h<F, layerinfo_matrix_t> {
public:
    using abc_reflectivity_h<F, layerinfo_matrix_t>::abc_reflectivity_h;
    specrefl_matrix_lr_h() = default;
    // As the base copies; the copy's last result is 0 until it is evaluated.
    specrefl_matrix_lr_h(const specrefl_matrix_lr_h& other) : abc_reflectivity_h<F, layerinfo_matrix_t>(other) {}

    specrefl_matrix_lr_h* clone() const override { return new specrefl_matrix_lr_h(*this); }
    double evaluate() override;

    double last_result() const { return m_result; }

private:
    double m_result = 0.0;
};

}  // namespace ulvane::scattering::reflectivity

extern template class ulvane::scattering::reflectivity::abc_reflectivity_h<ulvane::core::functor_t<double>,
                                                                           ulvane::scattering::reflectivity::layerinfo_matrix_t>;
extern template class ulvane::scattering::reflectivity::specrefl_matrix_lr_h<ulvane::core::functor_t<double>>;
