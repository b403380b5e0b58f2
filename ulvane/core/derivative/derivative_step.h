#pragma once

namespace ulvane::core::derivative {

// The double epsilon as the seven-digit decimal that the steps are defined with.
inline constexpr double step_epsilon = 2.220446e-16;

// The step of a difference whose truncation error is of order n and whose rounding error
// grows with the m-th power of 1/h: c = eps^(1/(n+m)); c |x| for |x| > 1, else max(1e-6, c);
// kept within [1e-8, 0.1].
double derivative_step(double x, int n, int m);

// The step of the central difference of the given order (1, 2 or 3) at x0. Order 1: sqrt(eps)
// times max(|x0|, 1), so that the step never vanishes near 0. Orders 2 and 3: derivative_step
// with (2, 4) and (3, 2), but at least four units in the last place of x0, so that the stencil
// points stay distinct where 0.1 is below the spacing of the doubles.
double order_step(int order, double x0);

}  // namespace ulvane::core::derivative
