#pragma once

#include <cstddef>

#include "ulvane/math/mpfit_vector_loops.h"

namespace ulvane::math {

// The Euclidean norm of the n values at v, without overflow and without destructive underflow:
// MINPACK's enorm with single-precision thresholds, so that its sums stay safe when a model
// computes in float. n = 0 gives 0; a NaN component gives NaN. Where no component is large and
// the sum of squares lies far above the underflow range, which is the rule for residuals, the
// scaled sums differ from the plain sum only in rounding: that case takes the vectorised plain
// sum, and only the others walk the scaled sums.
double mpfit_enorm(std::size_t n, const double* v);
// The same norm where mpfit_sum_of_squares(n, v) has been taken already.
double mpfit_enorm(std::size_t n, const double* v, const mpfit_square_sum& plain);

}  // namespace ulvane::math
