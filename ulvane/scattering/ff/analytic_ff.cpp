#include "ulvane/scattering/ff/analytic_ff.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "ulvane/scattering/ff/form_factor_math.h"

namespace ulvane::scattering::ff {

namespace {

constexpr double pi = 3.141592653589793;

// Below this |x| the sphere's closed form is replaced by its Taylor series: the closed
// form's difference sin x − x cos x cancels, with a relative error near 3 ulp / x² (some
// 3e4 ulp at x = 1e-2), while from x = 1 on it stays within a few ulp.
constexpr double sphere_series_limit = 1.0;

// 3 (sin x − x cos x) / x³ = Σ (−1)^n 6 (n + 1) / (2n + 3)! · x^2n; nine terms reach below
// 2e-18 relative for |x| < 1.
constexpr std::array<double, 9> sphere_series = [] {
    std::array<double, 9> c{};
    for (std::size_t n = 0; n < c.size(); ++n) {
        const double sign = n % 2 == 0 ? 1.0 : -1.0;
        c[n] = sign * 6.0 * static_cast<double>(n + 1) / factorials[2 * n + 3];
    }
    return c;
}();

// The sphere's amplitude divided by its volume, an even function of x.
double sphere_shape(double x) {
    const double ax = std::abs(x);
    if (ax < sphere_series_limit) {
        const double x2 = ax * ax;
        double sum = sphere_series.back();
        for (std::size_t n = sphere_series.size() - 1; n-- > 0;) sum = sum * x2 + sphere_series[n];
        return sum;
    }
    return 3.0 * (std::sin(ax) - ax * std::cos(ax)) / (ax * ax * ax);
}

// J1(x)/x, an even function of x; the standard Bessel function refuses negative arguments.
double cylinder_shape(double x) {
    const double ax = std::abs(x);
    if (ax < 1e-6) return (1.0 - ax * ax / 8.0) / 2.0;
    return std::cyl_bessel_j(1.0, ax) / ax;
}

}  // namespace

double box_ff(double qx, double qy, double qz, double wx, double wy, double wz, double swx, double swy, double swz) {
    return wx * wy * wz * sinc(qx * wx / 2) * sinc(qy * wy / 2) * sinc(qz * wz / 2) *
           gauss_damping(qx, qy, qz, swx, swy, swz);
}

double sphere_ff(double qx, double qy, double qz, double radius, double sw) {
    const double q = std::sqrt(qx * qx + qy * qy + qz * qz);
    const double volume = 4.1887902047863905 * (radius * radius * radius);
    return volume * sphere_shape(q * radius) * gauss_damping(q, sw);
}

double cylinder_ff(double qx, double qy, double qz, double radius, double height, double swp, double swz) {
    const double q_par = std::sqrt(qx * qx + qy * qy);
    return 2 * pi * (radius * radius) * height * cylinder_shape(q_par * radius) * sinc(qz * height / 2) *
           gauss_damping(q_par, swp) * gauss_damping(qz, swz);
}

}  // namespace ulvane::scattering::ff
