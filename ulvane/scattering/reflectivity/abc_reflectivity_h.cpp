#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/layerinfo/magnetic_layer_records.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h_impl.h"

namespace ulvane::scattering::reflectivity {

template class abc_reflectivity_h<core::functor_t<double>, layerinfo_parratt_t>;
template class abc_reflectivity_h<core::functor_t<double>, layerinfo_kinematic_t>;
template class abc_reflectivity_h<core::functor_t<double>, layerinfo_matrix_t>;
template class abc_reflectivity_h<core::functor_t<double>, magnetic_layerinfo_t>;

}  // namespace ulvane::scattering::reflectivity
