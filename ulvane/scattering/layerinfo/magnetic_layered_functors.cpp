// The layered-functor bases over the magnetic records, instantiated once for the polarised
// calculators.
#include "ulvane/scattering/layerinfo/magnetic_layered_functors.h"

#include <complex>

#include "ulvane/scattering/layerinfo/abc_layered_functor_h_impl.h"

namespace ulvane::scattering::reflectivity {

template class abc_layered_functor_h<core::functor_t<double>, magnetic_layerinfo_t>;
template class abc_layered_functor_h<core::functor_t<std::complex<double>>, magnetic_layerinfo_t>;
template class abc_layered_functor_h<core::functor_t<std::complex<double>>, magnetic_wvinfo_t>;

}  // namespace ulvane::scattering::reflectivity
