#pragma once

#include <complex>

#include "ulvane/core/functor/functor_fwd.h"

namespace ulvane::core::functor {

// A new product node first × second over two complex functors, each operand shared with the
// caller's handle.
functor_t<std::complex<double>> make_multiply_complex_functor(functor_t<std::complex<double>> first,
                                                              functor_t<std::complex<double>> second);

}  // namespace ulvane::core::functor
