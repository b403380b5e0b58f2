#include "ulvane/core/derivative/derivative_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ulvane::core::derivative {

double derivative_step(double x, int n, int m) {
    const double c = std::pow(step_epsilon, 1.0 / static_cast<double>(n + m));
    const double h = std::fabs(x) > 1.0 ? c * std::fabs(x) : std::max(1e-6, c);
    return std::min(0.1, std::max(1e-8, h));
}

double order_step(int order, double x0) {
    const double a = std::fabs(x0);
    if (order == 1) return std::sqrt(step_epsilon) * std::max(a, 1.0);
    const double h = order == 2 ? derivative_step(x0, 2, 4) : derivative_step(x0, 3, 2);
    const double ulp = std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
    // std::max keeps h when the spacing is not a number (x0 infinite or NaN).
    return std::max(h, 4.0 * ulp);
}

}  // namespace ulvane::core::derivative
