#include "ulvane/scattering/ff/analytic_ff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "ulvane/core/functor/vector_lanes_scalar.h"
#include "ulvane/core/functor/vector_math.h"
#include "ulvane/core/functor/vector_math_table.h"
#include "ulvane/scattering/ff/box_ff_lanes.h"
#include "ulvane/scattering/ff/form_factor_math.h"
#include "ulvane/scattering/ff/j1_over_x_table.h"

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

double sphere_series_value(double ax) {
    const double x2 = ax * ax;
    double sum = sphere_series.back();
    for (std::size_t n = sphere_series.size() - 1; n-- > 0;) sum = sum * x2 + sphere_series[n];
    return sum;
}

double sphere_closed_form(double ax, double sin_ax, double cos_ax) {
    return 3.0 * (sin_ax - ax * cos_ax) / (ax * ax * ax);
}

// The sphere's amplitude divided by its volume, an even function of x.
double sphere_shape(double x) {
    const double ax = std::abs(x);
    if (ax < sphere_series_limit) return sphere_series_value(ax);
    return sphere_closed_form(ax, std::sin(ax), std::cos(ax));
}

// J1(x)/x, an even function of x. Below the end of its Taylor table from the polynomial of its
// unit interval, within a few units in the last place of the function's size (sqrt(2/(pi x))/x
// past its first zero), where the standard Bessel function strays by tens of units beyond x = 10;
// from there on, and for NaN, the standard function, which refuses negative arguments.
double cylinder_shape(double x) {
    const double ax = std::abs(x);
    if (ax < 1e-6) return (1.0 - ax * ax / 8.0) / 2.0;
    if (!(ax < static_cast<double>(j1_over_x_intervals))) return std::cyl_bessel_j(1.0, ax) / ax;
    const auto k = static_cast<std::size_t>(ax);
    const auto& a = j1_over_x_taylor[k];
    const double h = ax - (static_cast<double>(k) + 0.5);
    double sum = a.back();
    for (std::size_t n = a.size() - 1; n-- > 0;) sum = sum * h + a[n];
    return sum;
}

// One double as the box's lanes, with the C library's functions.
struct libm_lanes {
    using vector = double;
    static double broadcast(double v) { return v; }
    static double abs(double v) { return std::fabs(v); }
    static bool less(double a, double b) { return a < b; }
    static double select(bool m, double a, double b) { return m ? a : b; }
    static double sin(double v) { return std::sin(v); }
    static double exp(double v) { return std::exp(v); }
};

}  // namespace

double box_ff(double qx, double qy, double qz, double wx, double wy, double wz, double swx, double swy, double swz) {
    return box_ff_lanes<libm_lanes>::value({qx, qy, qz}, {wx, wy, wz, swx, swy, swz});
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

namespace {

namespace vm = core::functor::vector_math;

// The block kernels work through their columns this many points at a time.
constexpr std::size_t step = 256;

// The sinc of the column k times w / 2.
void sinc_of_half(std::size_t n, const double* k, double w, double* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = k[i] * w / 2;
    vm::sinc(n, out, out);
}

// gauss_damping at each point of the column k.
void gauss_damping_block(std::size_t n, const double* k, double s, double* out) {
    if (s == 0.0) {
        std::fill_n(out, n, 1.0);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = -(k[i] * k[i]) * (s * s) / 2;
    vm::exp(n, out, out);
}

}  // namespace

// In one pass at the instruction set of the element-wise functions, so that both agree on the machine.
void box_ff_block(std::size_t n, const double* qx, const double* qy, const double* qz, double wx, double wy, double wz,
                  double swx, double swy, double swz, double* out) {
    using block_t = void (*)(std::size_t, const double* const(&)[3], const double(&)[6], double*);
    static const block_t chosen = [] {
        const char* set = vm::instruction_set();
        if (std::strcmp(set, "avx512f") == 0) return &box_ff_block_avx512;
        if (std::strcmp(set, "avx2") == 0) return &box_ff_block_avx2;
        return &box_ff_lanes<vm::lane_functions<vm::scalar_lanes>>::block;
    }();
    chosen(n, {qx, qy, qz}, {wx, wy, wz, swx, swy, swz}, out);
}

void sphere_ff_block(std::size_t n, const double* qx, const double* qy, const double* qz, double radius, double sw,
                     double* out) {
    double q[step], ax[step], s[step], c[step], g[step];
    const double volume = 4.1887902047863905 * (radius * radius * radius);
    for (std::size_t first = 0; first < n; first += step) {
        const std::size_t m = std::min(step, n - first);
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t k = first + i;
            q[i] = std::sqrt(qx[k] * qx[k] + qy[k] * qy[k] + qz[k] * qz[k]);
            ax[i] = std::abs(q[i] * radius);
        }
        vm::sincos(m, ax, s, c);
        gauss_damping_block(m, q, sw, g);
        for (std::size_t i = 0; i < m; ++i) {
            const double shape =
                ax[i] < sphere_series_limit ? sphere_series_value(ax[i]) : sphere_closed_form(ax[i], s[i], c[i]);
            out[first + i] = volume * shape * g[i];
        }
    }
}

void cylinder_ff_block(std::size_t n, const double* qx, const double* qy, const double* qz, double radius,
                       double height, double swp, double swz, double* out) {
    double q_par[step], sz[step], gp[step], gz[step];
    const double scale = 2 * pi * (radius * radius) * height;
    for (std::size_t first = 0; first < n; first += step) {
        const std::size_t m = std::min(step, n - first);
        for (std::size_t i = 0; i < m; ++i)
            q_par[i] = std::sqrt(qx[first + i] * qx[first + i] + qy[first + i] * qy[first + i]);
        sinc_of_half(m, qz + first, height, sz);
        gauss_damping_block(m, q_par, swp, gp);
        gauss_damping_block(m, qz + first, swz, gz);
        for (std::size_t i = 0; i < m; ++i)
            out[first + i] = scale * cylinder_shape(q_par[i] * radius) * sz[i] * gp[i] * gz[i];
    }
}

}  // namespace ulvane::scattering::ff
