#include "ulvane/scattering/strfac/lattice.h"

#include <cmath>

#include "ulvane/core/entities/math_ops.h"
#include "ulvane/scattering/strfac/reduced_phase.h"

namespace ulvane::scattering::strfac {

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double sqrt_two_pi = 2.5066282746310002;
// A full width at half maximum over this is the standard deviation.
constexpr double fwhm_per_sigma = 2.354820045;

double guarded(double q) {
    constexpr double least = 2.220446049250313e-15;
    if (!(std::fabs(q) <= least)) return q;
    return q < 0.0 ? -least : least;
}

// sin(N q a / 2) / sin(q a / 2) with q a reduced to the nearest reciprocal-lattice point first,
// N sinc(N delta) / sinc(delta) with |delta| <= pi / 2: both sines vanish at the points, and there
// their ratio is N rather than whatever the rounding of two zeros gives.
double laue_amplitude(double q, double period, int count) {
    const double n = count;
    const double delta = reduced_phase(guarded(q) * period) * 0.5;
    return n * core::entities::sinc_value(n * delta) / core::entities::sinc_value(delta);
}

// N^2 (sigma0 / sigma) exp(-(q - G)^2 / (2 sigma^2)) along one axis.
double peak_profile(double q, double period, int count, double width) {
    const double n = count;
    const double offset = guarded(q) - nearest_reciprocal_point(q, period);
    const double w0 = 5.56 / (n * period);
    const double variance =
        (w0 / fwhm_per_sigma) * (w0 / fwhm_per_sigma) + (width / fwhm_per_sigma) * (width / fwhm_per_sigma);
    const double sigma = std::sqrt(variance);
    return std::exp(-offset * offset / (2.0 * variance)) * (1.0 / (sigma * sqrt_two_pi)) *
           (n * n * sqrt_two_pi * w0 / fwhm_per_sigma);
}

}  // namespace

double continuous_lattice_1d(double qx, double period, int count) noexcept {
    const double amplitude = laue_amplitude(qx, period, count);
    return amplitude * amplitude;
}

double continuous_lattice_2d(double qx, double qy, double period_x, double period_y, int count_x,
                             int count_y) noexcept {
    const double u = laue_amplitude(qy, period_y, count_y);
    const double w = laue_amplitude(qx, period_x, count_x);
    return (u * w) * (u * w);
}

double nearest_reciprocal_point(double q, double period) noexcept {
    const double index = std::floor(guarded(q) * period / two_pi + 0.5);
    return two_pi / period * index;
}

double descrete_lattice1d(double qx, double period, int count, double amplitude, double width) noexcept {
    return amplitude * peak_profile(qx, period, count, width);
}

double descrete_lattice2d(double qx, double qy, double period_x, double period_y, int count_x, int count_y,
                          double amplitude, double width_x, double width_y) noexcept {
    return amplitude * peak_profile(qx, period_x, count_x, width_x) * peak_profile(qy, period_y, count_y, width_y);
}

}  // namespace ulvane::scattering::strfac
