/*
 * Compiles the stack interference node and its background node once, to satisfy the header's
 * extern template declarations.
 */
#include "ulvane/scattering/strfac/polycrystal_h.h"

#include "ulvane/scattering/strfac/strfac_node_h_impl.h"

namespace ulvane::scattering::strfac {

template class strfac_node_h<polycrystal_kind<core::functor_t<double>>>;
template class strfac_node_h<polycr_bkgr_kind<core::functor_t<double>>>;

}  // namespace ulvane::scattering::strfac
