#pragma once

#include <array>
#include <complex>

#include "ulvane/core/functor/functor_fwd.h"

namespace ulvane::core::functor {

// A new product node first × second over two complex functors, each operand shared with the
// caller's handle.
functor_t<std::complex<double>> make_multiply_complex_functor(functor_t<std::complex<double>> first,
                                                              functor_t<std::complex<double>> second);

// The first and second operands of `product` where it is such a node, two nullptrs otherwise (an
// empty handle included). They live as long as the node.
std::array<const functor_t<std::complex<double>>*, 2> complex_product_operands(
    const functor_t<std::complex<double>>& product);

}  // namespace ulvane::core::functor
