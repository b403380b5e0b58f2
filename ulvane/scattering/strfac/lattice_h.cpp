/*
 * Compiles the four finite-lattice nodes over double functors here once, so that code which sees
 * only the header's extern template declarations links to them.
 */
#include "ulvane/scattering/strfac/lattice_h.h"

#include "ulvane/scattering/strfac/strfac_node_h_impl.h"

namespace ulvane::scattering::strfac {

template class strfac_node_h<continuous_lattice_1d_kind<core::functor_t<double>>>;
template class strfac_node_h<continuous_lattice_2d_kind<core::functor_t<double>>>;
template class strfac_node_h<descrete_lattice1d_kind<core::functor_t<double>>>;
template class strfac_node_h<descrete_lattice2d_kind<core::functor_t<double>>>;

}  // namespace ulvane::scattering::strfac
