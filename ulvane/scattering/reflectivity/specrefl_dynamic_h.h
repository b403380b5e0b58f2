#pragma once

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"
#include "ulvane/scattering/reflectivity/abc_stack_reflectivity_h.h"

namespace ulvane::scattering::reflectivity {

// The dynamical reflectivity |S21|² of the combined scattering matrix of all layers, each
// interface's terms carrying exp(−(k1 ∓ k2)² σ²/2). Its reflection coefficient m/p is then the
// Névot-Croce one and the product of its transmission coefficients 1 − (m/p)², so that it gives
// Parratt's result, roughness included. After an evaluation the records keep the combined-matrix
// elements, record 0 the reflection amplitude and the substrate the transmitted one.
//
// A block of Q goes through the records together, read once for it; its values are those of the
// point path within rounding, and the records keep what the block's last point leaves.
template <class F>
class specrefl_dynamic_h final : public abc_stack_reflectivity_h<F> {
public:
    using abc_stack_reflectivity_h<F>::abc_stack_reflectivity_h;

    specrefl_dynamic_h* clone() const override { return new specrefl_dynamic_h(*this); }
    double evaluate() override;
    void evaluate_block(const core::functor::evaluation_block& block, double* out) override;
};

}  // namespace ulvane::scattering::reflectivity

extern template class ulvane::scattering::reflectivity::abc_reflectivity_h<
    ulvane::core::functor_t<double>, ulvane::scattering::reflectivity::layerinfo_matrix_t>;
extern template class ulvane::scattering::reflectivity::specrefl_dynamic_h<ulvane::core::functor_t<double>>;
