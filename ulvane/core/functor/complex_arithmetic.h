#pragma once

#include <complex>

// Complex quotients and powers of the arithmetic functor nodes, written out part by part so that
// their edge values do not depend on how the compiler lowers std::complex operators.
namespace ulvane::core::functor {

// z / w by the scaled (Smith) method: (NaN, NaN) for a NaN part of w and for a scaled
// denominator that is NaN or zero; a zero w divides part by part (infinities or NaNs).
std::complex<double> smith_divide(std::complex<double> z, std::complex<double> w);

// Principal-branch powers, exp(w log z) with log z = ln|z| + i atan2(z.im, z.re), with the
// shortcuts of a real base, a real exponent and a positive real base.
std::complex<double> power_real_complex(double x, std::complex<double> w);
std::complex<double> power_complex_real(std::complex<double> z, double p);
std::complex<double> power_complex_complex(std::complex<double> z, std::complex<double> w);

}  // namespace ulvane::core::functor
