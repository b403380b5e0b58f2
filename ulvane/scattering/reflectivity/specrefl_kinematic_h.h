#pragma once

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h.h"
#include "ulvane/scattering/reflectivity/complex_lanes.h"

namespace ulvane::scattering::reflectivity {

// The kinematic (first-order) reflectivity: |A|² with A the sum over the interfaces, at depth z,
// of (kz_above² − kz_below²)/(4k²) · exp(−2k²σ²) · exp(+i Qc z), σ of the layer below. The kz²
// step is 4π times the SLD step, so A is 4π/Qc² times the sum of the damped, phased SLD steps.
// The phase is that of the first Born term for the incident wave exp(+ikz), z pointing into the
// sample, in which absorption is a negative imaginary SLD; without absorption every step is real
// and the sign of the phase does not change |A|².
//
// A block of Q goes through the sum together, the records read once for it; its values are those
// of the point path within rounding, and the records keep the wave numbers of the block's last
// point.
template <class F>
class specrefl_kinematic_h final : public abc_reflectivity_h<F, layerinfo_kinematic_t> {
public:
    using abc_reflectivity_h<F, layerinfo_kinematic_t>::abc_reflectivity_h;

    specrefl_kinematic_h* clone() const override { return new specrefl_kinematic_h(*this); }
    double evaluate() override;
    void evaluate_block(const core::functor::evaluation_block& block, double* out) override;

private:
    lanes::scratch<11> m_lanes;
};

}  // namespace ulvane::scattering::reflectivity

extern template class ulvane::scattering::reflectivity::abc_reflectivity_h<
    ulvane::core::functor_t<double>, ulvane::scattering::reflectivity::layerinfo_kinematic_t>;
extern template class ulvane::scattering::reflectivity::specrefl_kinematic_h<ulvane::core::functor_t<double>>;
