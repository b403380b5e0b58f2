/*
 * Instantiates the parameter quadrature base that the header declares extern.
 */
#include "ulvane/core/integration/abc_quad_p_h.h"

namespace ulvane::core::integration {

template class abc_quad_p_h<parameter_t>;

}  // namespace ulvane::core::integration
