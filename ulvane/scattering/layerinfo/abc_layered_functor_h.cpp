/*
 * Instantiates the common base of the calculators for five pairs of functor and record kind,
 * taking the member bodies from the _impl header.
 */
#include "ulvane/scattering/layerinfo/abc_layered_functor_h_impl.h"

#include <complex>

namespace ulvane::scattering::reflectivity {

template class abc_layered_functor_h<core::functor_t<double>, layerinfo_parratt_t>;
template class abc_layered_functor_h<core::functor_t<double>, layerinfo_kinematic_t>;
template class abc_layered_functor_h<core::functor_t<double>, layerinfo_matrix_t>;
// The matrix records are the only kind here paired with both real and complex results.
template class abc_layered_functor_h<core::functor_t<std::complex<double>>, layerinfo_matrix_t>;
template class abc_layered_functor_h<core::functor_t<std::complex<double>>, layerinfo_pm_t>;

}  // namespace ulvane::scattering::reflectivity
