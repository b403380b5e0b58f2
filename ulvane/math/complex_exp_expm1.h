#pragma once

#include <cmath>
#include <complex>

namespace ulvane::math {

// The parts of exp(z) and exp(z) − 1 of z = x + iy.
struct exp_expm1_parts {
    double exp_re, exp_im, expm1_re, expm1_im;
};

// exp(z) and exp(z) − 1 of z = x + iy from e = e^x, m = expm1(x) (read only where |x| < 1/2, where e
// is 1 + m) and s, c the sine and cosine of y/2, the second without the cancellation of forming
// 1 − 1 at small z: there expm1(x) − 2 e^x sin²(y/2) + 2i e^x sin(y/2) cos(y/2); beyond, exp(z)
// minus 1, at least 1 − e^-1/2 in magnitude. A zero y is the imaginary part of both. The point
// path and the block path (core/functor/vector_math.h) take their values from it, each from its
// own functions' e, m, s and c. `Functions::abs` gives |x|: the block path's files compiled for an
// instruction set pass a type of their own, so that each keeps its own copy of this function and
// no caller links to one built with another set's instructions.
template <class Functions>
[[gnu::always_inline]] inline exp_expm1_parts exp_expm1_from(double x, double y, double e, double m, double s,
                                                             double c) {
    const double cosine = e * (1.0 - 2.0 * s * s), im = y == 0.0 ? y : e * (2.0 * s * c);
    return {cosine, im, Functions::abs(x) < 0.5 ? m - 2.0 * e * s * s : cosine - 1.0, im};
}

struct exp_expm1_t {
    std::complex<double> exp, expm1;
};

// exp_expm1_from with the C library's functions.
inline exp_expm1_t exp_expm1(std::complex<double> z) {
    struct point_functions {
        static double abs(double v) { return std::fabs(v); }
    };
    const double x = z.real(), y = z.imag();
    const bool small = std::fabs(x) < 0.5;
    const double m = small ? std::expm1(x) : 0.0, e = small ? 1.0 + m : std::exp(x);
    const exp_expm1_parts p = exp_expm1_from<point_functions>(x, y, e, m, std::sin(y * 0.5), std::cos(y * 0.5));
    return {{p.exp_re, p.exp_im}, {p.expm1_re, p.expm1_im}};
}

}  // namespace ulvane::math
