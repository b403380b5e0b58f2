#pragma once

// The probability densities of the distribution nodes at a point x, for a centre m and a width s
// whose meaning each kind gives. Zero, negative and NaN operands give 0, NaN or infinities as the
// formulas do; nothing throws.
namespace ulvane::core::entities {

// Apex m, half-width s of the support [m - s, m + s]; 0 at x = m + s.
double evaluate_triangular_pdf(double x, double m, double s);
// Centre m, full width s of the support, both ends included.
double evaluate_uniform_pdf(double x, double m, double s);
// Mean m, full width at half maximum s.
double evaluate_normal_pdf(double x, double m, double s);
// Mean m of the distribution, width s of ln x; 0 unless x, m and s are positive (or NaN).
double evaluate_lognorm_pdf(double x, double m, double s);
// Mean m, relative width s (standard deviation over mean), as z = 1/s^2 and b = z x / m;
// 0 unless x, m and s are positive (or NaN).
double evaluate_schulz_pdf(double x, double m, double s);
// The same density as scale theta = s^2 m and shape k = m / theta.
double evaluate_gamma_pdf(double x, double m, double s);

}  // namespace ulvane::core::entities
