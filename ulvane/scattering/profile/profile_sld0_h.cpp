/*
 * Supplies the values for the depth walk of `abc_profile_h`: a layer's own density from its cached
 * material and the profile's source, and an error-function blend across an interface.
 */
#include "ulvane/scattering/profile/profile_sld0_h.h"

#include <algorithm>
#include <cmath>

namespace ulvane::scattering::profile {

template <class F>
profile_sld0_h<F>* profile_sld0_h<F>::clone() const {
    return new profile_sld0_h(*this);
}

template <class F>
std::complex<double> profile_sld0_h<F>::layer_sld(const layerinfo_profile_t& record) const {
    return record.m_material.getp()->get_sld(this->m_source);
}

template <class F>
std::complex<double> profile_sld0_h<F>::interface_sld(double dz, double sigma, std::complex<double> below,
                                                      std::complex<double> above) const {
    // Keeps the divisor below from being zero when σ is 0.
    constexpr double smallest = 2.220446049250313e-15;
    // A NaN σ fails both comparisons and gives the smallest width.
    double width = std::max(smallest, std::abs(sigma));
    if (sigma < 0.0) width = -width;
    // e runs from −1 well above the interface to 1 well below it. With above 0 and below 2, dz = 0
    // gives 1, and dz = σ gives e ≈ 0.683 and so 1.683.
    const double e = std::erf(dz / (width * 1.41421356237));
    return {(above.real() + below.real()) * 0.5 - (above.real() - below.real()) * 0.5 * e,
            (above.imag() + below.imag()) * 0.5 - (above.imag() - below.imag()) * 0.5 * e};
}

template class profile_sld0_h<core::functor_t<std::complex<double>>>;

}  // namespace ulvane::scattering::profile
