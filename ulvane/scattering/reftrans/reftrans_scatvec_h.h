#pragma once

#include <complex>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reftrans/abc_reftrans_h.h"

namespace ulvane::scattering::reftrans {

// The normal wave-vector component kz = sqrt(k² − 4π SLD + 4π SLD_top) in the layer of the layer
// index; k itself in the top medium. Its records keep only the material, the source, the
// potential and kz; it writes the same record as the other amplitude functors.
template <class F>
class reftrans_scatvec_h final : public abc_reftrans_h<F, reflectivity::layerinfo_pm_t> {
public:
    using abc_reftrans_h<F, reflectivity::layerinfo_pm_t>::abc_reftrans_h;

    reftrans_scatvec_h* clone() const override { return new reftrans_scatvec_h(*this); }
    // std::out_of_range for an index at or above the record count, after the wave numbers.
    std::complex<double> evaluate() override;
};

}  // namespace ulvane::scattering::reftrans

extern template class ulvane::scattering::reftrans::abc_reftrans_h<ulvane::core::functor_t<std::complex<double>>,
                                                                   ulvane::scattering::reflectivity::layerinfo_pm_t>;
extern template class ulvane::scattering::reftrans::reftrans_scatvec_h<ulvane::core::functor_t<std::complex<double>>>;
