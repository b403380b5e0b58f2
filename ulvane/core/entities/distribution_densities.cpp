#include "ulvane/core/entities/distribution_densities.h"

#include <math.h>
#include <cmath>

namespace ulvane::core::entities {

namespace {

constexpr double sqrt_two_pi = 2.5066282746310002;
// The full width at half maximum over sigma, to nine decimals.
constexpr double fwhm_per_sigma = 2.354820045;

// Only operands at or below zero are refused, so that a NaN operand gives NaN.
bool any_not_positive(double x, double m, double s) { return x <= 0.0 || m <= 0.0 || s <= 0.0; }

// ln|Gamma(z)|: the C library's lgamma without its write of the global signgam, which parallel
// evaluations on several threads would race on.
double log_gamma(double z) {
    int sign = 0;
    return ::lgamma_r(z, &sign);
}

}  // namespace

double evaluate_triangular_pdf(double x, double m, double s) {
    const double lo = m - s;
    const double hi = m + s;
    if (x < m && x >= lo) return 2.0 * (x - lo) / (hi - lo) / (m - lo);
    if (x >= m && x <= hi) return 2.0 * (hi - x) / (hi - lo) / (hi - m);
    return 0.0;
}

double evaluate_uniform_pdf(double x, double m, double s) {
    const double h = s * 0.5;
    return x >= m - h && x <= h + m ? 0.5 / h : 0.0;
}

double evaluate_normal_pdf(double x, double m, double s) {
    const double sigma = s / fwhm_per_sigma;
    return std::exp(-(x - m) * (x - m) / (2.0 * sigma * sigma)) * (1.0 / (sigma * sqrt_two_pi));
}

double evaluate_lognorm_pdf(double x, double m, double s) {
    if (any_not_positive(x, m, s)) return 0.0;
    const double d = std::log(x) - (std::log(m) - s * 0.5 * s);
    return std::exp(-d * d * 0.5 / s / s) / (s * sqrt_two_pi * x);
}

double evaluate_schulz_pdf(double x, double m, double s) {
    if (any_not_positive(x, m, s)) return 0.0;
    const double z = 1.0 / s / s;
    const double b = z * x / m;
    return std::exp(std::log(b) * (z - 1.0) - b - log_gamma(z)) * (b / x);
}

double evaluate_gamma_pdf(double x, double m, double s) {
    if (any_not_positive(x, m, s)) return 0.0;
    const double theta = s * s * m;
    const double k = m / theta;
    return std::exp(std::log(x / theta) * (k - 1.0) - x / theta - log_gamma(k)) * (1.0 / theta);
}

}  // namespace ulvane::core::entities
