// The calculator bases over the magnetic records, instantiated once for the polarised calculators.
#include <complex>

#include "ulvane/scattering/reflectivity/abc_layered_functor_h_impl.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h_impl.h"
#include "ulvane/scattering/reflectivity/magnetic_layer_records.h"

namespace ulvane::scattering::reflectivity {

template class abc_layered_functor_h<core::functor_t<double>, magnetic_layerinfo_t>;
template class abc_layered_functor_h<core::functor_t<std::complex<double>>, magnetic_layerinfo_t>;
template class abc_layered_functor_h<core::functor_t<std::complex<double>>, magnetic_wvinfo_t>;
template class abc_reflectivity_h<core::functor_t<double>, magnetic_layerinfo_t>;

}  // namespace ulvane::scattering::reflectivity
