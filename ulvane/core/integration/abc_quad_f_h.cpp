/*
 * Instantiates the functor quadrature base, real and complex, that the header declares extern.
 */
#include "ulvane/core/integration/abc_quad_f_h.h"

namespace ulvane::core::integration {

template class abc_quad_f_h<functor_t<double>>;
template class abc_quad_f_h<functor_t<std::complex<double>>>;

}  // namespace ulvane::core::integration
