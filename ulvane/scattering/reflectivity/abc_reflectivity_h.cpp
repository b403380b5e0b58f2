#include "ulvane/scattering/reflectivity/abc_reflectivity_h_impl.h"
#include "ulvane/scattering/reflectivity/layer_records.h"

namespace ulvane::scattering::reflectivity {

template class abc_reflectivity_h<core::functor_t<double>, layerinfo_parratt_t>;
template class abc_reflectivity_h<core::functor_t<double>, layerinfo_kinematic_t>;
template class abc_reflectivity_h<core::functor_t<double>, layerinfo_matrix_t>;

}  // namespace ulvane::scattering::reflectivity
