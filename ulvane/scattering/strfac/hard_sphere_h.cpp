/*
 * Compiles the two sphere structure-factor nodes for a q that is itself a real functor.
 */
#include "ulvane/scattering/strfac/hard_sphere_h.h"

#include "ulvane/scattering/strfac/strfac_node_h_impl.h"

namespace ulvane::scattering::strfac {

template class strfac_node_h<hard_sphere_kind<core::functor_t<double>>>;
template class strfac_node_h<steaky_hard_sphere_kind<core::functor_t<double>>>;

}  // namespace ulvane::scattering::strfac
