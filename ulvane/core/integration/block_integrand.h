#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>

namespace ulvane::core::integration {

// An integrand sampled at many abscissae at once: f(n, x, y) sets y[i] to its value at x[i], for
// i < n, as if it were called at x[0], x[1], ... in turn. The drivers hand it a whole rule's
// abscissae, those of both halves of an interval, or of the four quarters of one in the Filon
// bisection: n is at most 4 x 61.
using block_integrand_t = std::function<void(std::size_t n, const double* x, double* y)>;

// The values of f at x[0, n) into y: a block integrand (f(n, x, y)) in one call, a point
// integrand (f(x)) one call an abscissa, in order.
template <class F>
void sample_integrand(const F& f, std::size_t n, const double* x, double* y) {
    if constexpr (std::is_invocable_v<const F&, std::size_t, const double*, double*>) {
        f(n, x, y);
    } else {
        for (std::size_t i = 0; i < n; ++i) y[i] = f(x[i]);
    }
}

// A point integrand as a block integrand that calls it an abscissa at a time, in order.
inline block_integrand_t point_by_point(const std::function<double(double)>& f) {
    return [&f](std::size_t n, const double* x, double* y) { sample_integrand(f, n, x, y); };
}

}  // namespace ulvane::core::integration
