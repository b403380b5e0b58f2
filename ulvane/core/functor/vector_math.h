#pragma once

#include <cstddef>

// Element-wise double-precision functions over arrays, for block evaluation: SLEEF's 1-ulp
// functions on AVX-512 where the processor has it, on AVX2 with FMA where it has that, and SLEEF's
// scalar functions otherwise, the choice made once per process. y may alias x. No function sets
// errno.
//
// What the block path promises: each value is within 8 ulp of the point path's (the standard
// function's; relative, or of the smallest normal number where that is larger), with the same
// NaN, infinity and signed-zero class, and it depends on its own argument alone, not on the
// array's length, the element's position or neighbours in it, or the thread count. For this the
// sine, cosine and tangent reduce each lane by its own argument (SLEEF's plain ones reduce a
// whole vector by Payne-Hanek once one lane is 1e14 or beyond, inf or NaN), and the exponential
// above 709.78, asinh and acosh beyond 2^511 and the tangent and asinh of subnormals are computed
// otherwise, where SLEEF's overflow or flush too early. (SLEEF's sinh and cosh overflow before the values do, so
// they are not among them.)
namespace ulvane::core::functor::vector_math {

// The functions of one argument: name, SLEEF's name stem, its accuracy suffix.
#define ULVANE_VECTOR_FUNCTIONS(X) \
    X(sin, sin, u10)               \
    X(cos, cos, u10)               \
    X(tan, tan, u10)               \
    X(exp, exp, u10)               \
    X(expm1, expm1, u10)           \
    X(log, log, u10)               \
    X(log10, log10, u10)           \
    X(log2, log2, u10)             \
    X(tanh, tanh, u10)             \
    X(asin, asin, u10)             \
    X(acos, acos, u10)             \
    X(atan, atan, u10)             \
    X(asinh, asinh, u10)           \
    X(acosh, acosh, u10)           \
    X(atanh, atanh, u10)           \
    X(erf, erf, u10)               \
    X(erfc, erfc, u15)

#define ULVANE_VECTOR_FUNCTION_DECLARATION(name, sleef, accuracy) void name(std::size_t n, const double* x, double* y);
ULVANE_VECTOR_FUNCTIONS(ULVANE_VECTOR_FUNCTION_DECLARATION)
#undef ULVANE_VECTOR_FUNCTION_DECLARATION

// s[i] = sin(x[i]), c[i] = cos(x[i]); s may alias x.
void sincos(std::size_t n, const double* x, double* s, double* c);

// sin(x)/x, exactly 1 for |x| <= 2^-52.
void sinc(std::size_t n, const double* x, double* y);

// Complex functions of z = x[i] + i y[i] into re[i] + i im[i]; re may alias x and im y.
// exp(z) = exp(x) (cos y + i sin y), with y itself as the imaginary part where y is a zero, so
// that a real argument keeps a real value (and its zero's sign) even where exp(x) overflows.
void complex_exp(std::size_t n, const double* x, const double* y, double* re, double* im);
// exp(z) and exp(z) − 1 together, the second without the cancellation of forming 1 − 1 at small z,
// by math::exp_expm1_from (math/complex_exp_expm1.h), the point path's formula, from expm1(x) where
// |x| < 1/2 and exp(x) beyond, and the sine and cosine of y/2. A zero y is the imaginary part of
// both, as complex_exp keeps it. exp_re may alias x and exp_im y.
void complex_exp_expm1(std::size_t n, const double* x, const double* y, double* exp_re, double* exp_im,
                       double* expm1_re, double* expm1_im);
// The principal square root, as the C library's: real part >= 0, the imaginary part of y's sign,
// a zero y's included (sqrt(-4 - 0i) = -2i); sqrt(+-0 + 0i) = +0 + 0i, an infinite y gives inf + iy.
// Computed as t = sqrt((|z| + |x|)/2) with |z| = sqrt(x² + y²), then (t, y/2t) for x >= 0 and
// (|y|/2t, t with y's sign) otherwise, scaled by powers of two where |x| + |y| is below 2^-500 or
// above 2^500.
void complex_sqrt(std::size_t n, const double* x, const double* y, double* re, double* im);
// (a + ib)/(c + id) by the scaled (Smith) method; where |d| >= |c| as (b − ia)/(d − ic), whose
// denominator has the larger real part: t = d/c, ((a + b t) + i(b − a t))/(c + d t), the last
// division taken as a product by the reciprocal. A zero denominator gives NaN. re and im may
// alias any of the inputs.
void complex_divide(std::size_t n, const double* a, const double* b, const double* c, const double* d, double* re,
                    double* im);

// "avx512f", "avx2" or "scalar": the code the functions run.
const char* instruction_set();

}  // namespace ulvane::core::functor::vector_math
