#pragma once

#include <cmath>
#include <complex>

namespace ulvane::math {

// exp(z) and exp(z) − 1, the second without the cancellation of forming 1 − 1 at small z: the
// point form of the block path's vector function (core/functor/vector_math.h), by its formulas.
struct exp_expm1_t {
    std::complex<double> exp, expm1;
};

inline exp_expm1_t exp_expm1(std::complex<double> z) {
    const double x = z.real(), y = z.imag();
    const bool small = std::fabs(x) < 0.5;
    const double m = small ? std::expm1(x) : 0.0, e = small ? 1.0 + m : std::exp(x);
    const double s = std::sin(y * 0.5), c = std::cos(y * 0.5);
    const double cosine = e * (1.0 - 2.0 * s * s), im = y == 0.0 ? y : e * (2.0 * s * c);
    return {{cosine, im}, {small ? m - 2.0 * e * s * s : cosine - 1.0, im}};
}

}  // namespace ulvane::math
