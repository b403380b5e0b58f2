#pragma once

#include <complex>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/scattering/profile/abc_profile_h.h"
#include "ulvane/scattering/profile/layerinfo_profile_t.h"

namespace ulvane::scattering::profile {

// The depth profile with error-function interfaces: inside a window the value is
// (A + B)/2 − (A − B)/2 · erf(dz / (σ · 1.41421356237)), A the layer above, B the layer below, σ
// at least 2.220446049250313e-15 in magnitude.
template <class F>
class profile_sld0_h : public abc_profile_h<F, layerinfo_profile_t> {
public:
    using abc_profile_h<F, layerinfo_profile_t>::abc_profile_h;

    profile_sld0_h* clone() const override;
    // The record's material clone for the profile's source.
    std::complex<double> layer_sld(const layerinfo_profile_t& record) const override;
    std::complex<double> interface_sld(double dz, double sigma, std::complex<double> below,
                                       std::complex<double> above) const override;
};

}  // namespace ulvane::scattering::profile

extern template class ulvane::scattering::profile::abc_profile_h<ulvane::core::functor_t<std::complex<double>>,
                                                                 ulvane::scattering::profile::layerinfo_profile_t>;
extern template class ulvane::scattering::profile::profile_sld0_h<ulvane::core::functor_t<std::complex<double>>>;
