#pragma once

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"
#include "ulvane/scattering/reflectivity/complex_lanes.h"

namespace ulvane::scattering::reflectivity {

// Parratt's recursion from the substrate up, each interface's Fresnel coefficient damped by the
// Névot-Croce factor exp(−2 kz_above kz_below σ²) of the roughness of the layer below it:
// X ← (r + X φ)/(1 + r X φ), φ = exp(2i kz d) of the layer below the interface. The value is |X|²
// at the top surface, with k = Qc/2 in the top medium.
//
// Beside a layer near its critical edge, where r + Xφ and 1 + rXφ cancel to the size of the
// layer's kz, the recursion takes a form that carries 1 + X and loses no digits to that.
//
// A block of Q goes through the recursion together, the records read once for it; its values
// are those of the point path within rounding (see complex_lanes.h), and the records keep the
// wave numbers of the block's last point.
template <class F>
class specrefl_parratt_h final : public abc_reflectivity_h<F, layerinfo_parratt_t> {
public:
    using abc_reflectivity_h<F, layerinfo_parratt_t>::abc_reflectivity_h;

    specrefl_parratt_h* clone() const override { return new specrefl_parratt_h(*this); }
    double evaluate() override;
    void evaluate_block(const core::functor::evaluation_block& block, double* out) override;

private:
    lanes::scratch<37> m_lanes;
};

}  // namespace ulvane::scattering::reflectivity

extern template class ulvane::scattering::reflectivity::abc_reflectivity_h<
    ulvane::core::functor_t<double>, ulvane::scattering::reflectivity::layerinfo_parratt_t>;
extern template class ulvane::scattering::reflectivity::specrefl_parratt_h<ulvane::core::functor_t<double>>;
