#pragma once

// The incomplete gamma functions of the expression nodes. Each answers NaN for a <= 0, x < 0 or a
// NaN argument, and raises std::overflow_error (the math library's, with its message) when the
// result exceeds the largest finite double.
namespace ulvane::core::entities {

// P(a, x), the regularised lower incomplete gamma function.
double gamma_p_value(double a, double x);
// Q(a, x) = 1 - P(a, x).
double gamma_q_value(double a, double x);
// The lower incomplete gamma function, not regularised.
double tgamma_lower_value(double a, double x);
// The upper incomplete gamma function, not regularised.
double tgamma_upper_value(double a, double x);

}  // namespace ulvane::core::entities
