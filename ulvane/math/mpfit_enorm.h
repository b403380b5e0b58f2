#pragma once

#include <cstddef>

namespace ulvane::math {

// The Euclidean norm of the n values at v, without overflow and without destructive underflow:
// MINPACK's enorm with single-precision thresholds, so that its sums stay safe when a model
// computes in float. n = 0 gives 0; a NaN component gives NaN.
double mpfit_enorm(std::size_t n, const double* v);

}  // namespace ulvane::math
