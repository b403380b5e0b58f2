#pragma once

#include <cstddef>

namespace ulvane::core::optimizer {

// The Euclidean norm of the n values at v, without overflow and without destructive underflow:
// MINPACK's enorm with single-precision thresholds, so that its sums stay safe when a model
// computes in float. n = 0 gives 0; a NaN component gives NaN. Where no component is small or
// large, which is the rule for residuals, the routine's scaled sums reduce to the plain sum of
// squares; that case takes the vectorised sum of mpfit_vector_loops.h, and only the others walk the scaled
// sums.
double mpfit_enorm(std::size_t n, const double* v);

}  // namespace ulvane::core::optimizer
