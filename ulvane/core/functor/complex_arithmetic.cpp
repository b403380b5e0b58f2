/*
 * Computes complex quotients and powers from real arithmetic on the two parts. Division scales by
 * the larger part of the divisor and checks the scaled denominator. Powers are the exponential of
 * the exponent times the logarithm of the base, after shortcuts for real exponents and positive
 * real bases have been tried.
 */
#include "ulvane/core/functor/complex_arithmetic.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace ulvane::core::functor {

namespace {

using complex = std::complex<double>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

complex product(complex a, complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

complex scaled(double s, complex a) { return {s * a.real(), s * a.imag()}; }

// e^u (cos v + i sin v)
complex exponential(complex a) {
    const double magnitude = std::exp(a.real());
    return {magnitude * std::cos(a.imag()), magnitude * std::sin(a.imag())};
}

complex logarithm(complex z) { return {std::log(std::hypot(z.real(), z.imag())), std::atan2(z.imag(), z.real())}; }

bool unusable(double denominator) { return std::isnan(denominator) || denominator == 0.0; }

}  // namespace

complex smith_divide(complex z, complex w) {
    const double a = z.real(), b = z.imag(), c = w.real(), d = w.imag();
    if (std::isnan(c) || std::isnan(d)) return {nan, nan};
    // Scaling by the larger part keeps |t| at or below 1 and avoids forming c*c + d*d, which could
    // overflow. For (1+2i)/(4+2i), t = 0.5 and den = 5, giving (0.4, 0.3).
    if (std::fabs(c) > std::fabs(d)) {
        const double t = d / c;
        const double den = t * d + c;
        if (unusable(den)) return {nan, nan};
        return {(a + b * t) / den, (b - a * t) / den};
    }
    // Here |c| <= |d|, so d == 0 means w is zero; this must come before c / d.
    if (d == 0.0) return {a / c, b / c};
    const double t = c / d;
    const double den = t * c + d;
    if (unusable(den)) return {nan, nan};
    return {(t * a + b) / den, (t * b - a) / den};
}

complex power_real_complex(double x, complex w) {
    if (w.imag() == 0.0) {
        if (x >= 0.0) return {std::pow(x, w.real()), std::copysign(0.0, w.real())};
        return exponential(scaled(w.real(), {std::log(std::fabs(x)), std::numbers::pi}));
    }
    if (x > 0.0) return exponential(scaled(std::log(x), w));
    return exponential(product(w, {std::log(std::fabs(x)), std::atan2(0.0, x)}));
}

complex power_complex_real(complex z, double p) {
    if (z.imag() == 0.0 && z.real() >= 0.0) {
        // The zero imaginary part takes the sign of z's imaginary zero times that of p: (4, -0) to
        // the power 0.5 gives (2, -0), to the power -0.5 (0.5, +0).
        const double sign = std::signbit(z.imag()) ? -std::copysign(1.0, p) : std::copysign(1.0, p);
        return {std::pow(z.real(), p), std::copysign(0.0, sign)};
    }
    return exponential(scaled(p, logarithm(z)));
}

complex power_complex_complex(complex z, complex w) {
    if (w.imag() == 0.0) return power_complex_real(z, w.real());
    if (z.imag() == 0.0 && z.real() > 0.0) return exponential(scaled(std::log(z.real()), w));
    return exponential(product(w, logarithm(z)));
}

}  // namespace ulvane::core::functor
