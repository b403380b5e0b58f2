#include "ulvane/scattering/strfac/hard_sphere.h"

#include <cmath>

namespace ulvane::scattering::strfac {

namespace {

// With the contact distance as the unit of length, the direct correlation of the spheres is
// c(r) = -(alpha + beta r + gamma r^3) - eta lambda^2 / (12 r) inside the core, plus
// (lambda / 12) delta(r - 1) at contact (lambda = 0 for hard spheres). S = 1 / (1 - C(x)), where C
// is that correlation transformed and times the density, at x = 2 R q.
struct direct_correlation {
    double eta;
    double alpha;
    double beta;
    double gamma;
    double lambda_eta;
};

// Closed form of C. Its core subtracts numbers of size 24 gamma to leave one of size gamma x^6 / 6,
// so its rounding error grows as x^-6 (nine digits are lost at x = 0.1); for |x| > 2 it is good to
// a few ulps.
double closed_form(double x, const direct_correlation& c) {
    const double s = std::sin(x);
    const double co = std::cos(x);
    const double x2 = x * x;
    const double p = (4.0 * x2 * x - 24.0 * x) * s - (x2 * x2 - 12.0 * x2 + 24.0) * co + 24.0;
    const double core =
        c.gamma * p + c.beta * x2 * (2.0 * x * s - (x2 - 2.0) * co - 2.0) + c.alpha * x2 * x * (s - x * co);
    const double adhesion = -2.0 * c.lambda_eta * c.lambda_eta * (1.0 - co) / x2 + 2.0 * c.lambda_eta * s / x;
    return -24.0 * c.eta * core / (x2 * x2 * x2) + adhesion;
}

// Expanding sin(x r) / (x r) under the transform gives
//   C(x) = sum_k (-x^2)^k / (2k+1)! b_k,
//   b_k = -24 eta (alpha / (2k+3) + beta / (2k+4) + gamma / (2k+6)) + 2 eta lambda - (eta lambda)^2 / (k+1).
// Twelve terms for |x| <= 2: the omitted tail is below x^24 / 25! / (1 - 4 / (26 * 27)) max|b_k|,
// that is 1.1e-18 max|b_k|, and the series meets the closed form at x = 2 within 1e-15.
constexpr double series_limit = 2.0;
constexpr int series_terms = 12;

double series(double x, const direct_correlation& c) {
    const double x2 = x * x;
    double sum = 0.0;
    for (int k = series_terms - 1; k >= 0; --k) {
        const double b = -24.0 * c.eta * (c.alpha / (2 * k + 3) + c.beta / (2 * k + 4) + c.gamma / (2 * k + 6)) +
                         2.0 * c.lambda_eta - c.lambda_eta * c.lambda_eta / (k + 1);
        sum = b - x2 / ((2 * k + 2) * (2 * k + 3)) * sum;
    }
    return sum;
}

double structure_factor(double x, const direct_correlation& c) {
    const double transform = std::fabs(x) > series_limit ? closed_form(x, c) : series(x, c);
    return 1.0 / (1.0 - transform);
}

double fourth_power(double v) { return v * v * v * v; }

}  // namespace

double hard_sphere(double q, double radius, double volume_fraction) noexcept {
    const double eta = volume_fraction;
    const double x = (radius + radius) * q;
    const double omega = fourth_power(1.0 - eta);
    const double alpha = (1.0 + 2.0 * eta) * (1.0 + 2.0 * eta) / omega;
    const double beta = -6.0 * eta * (1.0 + eta / 2.0) * (1.0 + eta / 2.0) / omega;
    return structure_factor(x, {eta, alpha, beta, eta * alpha / 2.0, 0.0});
}

double steaky_hard_sphere(double q, double radius, double volume_fraction, double stickiness) noexcept {
    const double eta = volume_fraction;
    if (eta == 0.0) return 1.0;
    const double x = (q + q) * radius;
    const double epsilon = eta / (1.0 - eta) + stickiness;
    // epsilon^2 - D: the product of the two roots of Baxter's quadratic, scaled.
    const double excess = eta * (1.0 + eta / 2.0) / (3.0 * (1.0 - eta) * (1.0 - eta));
    const double root_of_d = std::sqrt(epsilon * epsilon - excess);
    // The smaller root epsilon - sqrt(D); for positive epsilon as excess / (epsilon + sqrt(D)),
    // which keeps its digits when weak stickiness makes epsilon and sqrt(D) nearly equal.
    const double smaller = epsilon > 0.0 ? excess / (epsilon + root_of_d) : epsilon - root_of_d;
    const double lambda = smaller * 6.0 / eta;
    const double mu = lambda * eta * (1.0 - eta);
    const double omega = fourth_power(1.0 - eta);
    const double alpha = (1.0 + 2.0 * eta - mu) * (1.0 + 2.0 * eta - mu) / omega;
    const double beta =
        -(3.0 * eta * (eta + 2.0) * (eta + 2.0) - 2.0 * mu * (1.0 + 7.0 * eta + eta * eta) + mu * mu * (eta + 2.0)) /
        (2.0 * omega);
    return structure_factor(x, {eta, alpha, beta, alpha * eta / 2.0, lambda * eta});
}

}  // namespace ulvane::scattering::strfac
