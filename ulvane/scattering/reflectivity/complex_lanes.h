#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>

#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/vector_math.h"
#include "ulvane/scattering/layerinfo/critical_edge.h"

// Complex values of a block's points held as two columns, real and imaginary parts, and the
// element-wise arithmetic of the calculators' block paths. The arithmetic is written out part by
// part, so that loops over the points vectorise and every point takes the same operations
// wherever it sits in its block; quotients, exponentials and square roots go to the vector
// functions chosen for the processor.
namespace ulvane::scattering::reflectivity::lanes {

using core::functor::block_capacity;

// Before a loop over the points whose every iteration reads and writes only its own point of
// columns that do not overlap: GCC may vectorise it without checking for overlap, which it gives
// up on where a loop reads and writes many columns. Clang's form warns wherever a sanitizer keeps
// the loop scalar, so clang goes without.
#if defined(__clang__)
#define ULVANE_LANES_INDEPENDENT
#else
#define ULVANE_LANES_INDEPENDENT _Pragma("GCC ivdep")
#endif

// One point's value.
struct cplx {
    double re, im;
};

inline cplx operator+(cplx a, cplx b) { return {a.re + b.re, a.im + b.im}; }
inline cplx operator-(cplx a, cplx b) { return {a.re - b.re, a.im - b.im}; }
inline cplx operator*(cplx a, cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline cplx operator*(cplx a, double s) { return {a.re * s, a.im * s}; }
inline cplx operator+(double x, cplx a) { return {x + a.re, a.im}; }
inline cplx operator+(cplx a, double x) { return {a.re + x, a.im}; }
// As std::complex forms x − a: (x − a.re, 0 − a.im).
inline cplx operator-(double x, cplx a) { return {x - a.re, 0.0 - a.im}; }
inline cplx operator-(cplx a) { return {-a.re, -a.im}; }
// As complex_magnitude.h's.
inline double magnitude(cplx z) { return __builtin_fabs(z.re) + __builtin_fabs(z.im); }
inline cplx choose(bool first, cplx a, cplx b) { return {first ? a.re : b.re, first ? a.im : b.im}; }

// The values of n points: element i is (re[i], im[i]).
struct complex_column {
    double* re;
    double* im;

    cplx operator[](std::size_t i) const { return {re[i], im[i]}; }
    void set(std::size_t i, cplx z) const {
        re[i] = z.re;
        im[i] = z.im;
    }
    std::complex<double> at(std::size_t i) const { return {re[i], im[i]}; }
};

// `count` columns of n points written one after the other, so that one call of a vector function
// takes them all; part j is the j-th column.
struct column_run {
    complex_column all;
    std::size_t n;

    complex_column part(std::size_t j) const { return {all.re + j * n, all.im + j * n}; }
};

// exp and the principal square root in place over the first n points, and the quotients of n
// points (vector_math.h).
inline void exp_in_place(std::size_t n, const complex_column& z) {
    core::functor::vector_math::complex_exp(n, z.re, z.im, z.re, z.im);
}
// exp(z) in place of z and exp(z) − 1 into m over the first n points (vector_math.h).
inline void exp_expm1_in_place(std::size_t n, const complex_column& z, const complex_column& m) {
    core::functor::vector_math::complex_exp_expm1(n, z.re, z.im, z.re, z.im, m.re, m.im);
}
inline void sqrt_in_place(std::size_t n, const complex_column& z) {
    core::functor::vector_math::complex_sqrt(n, z.re, z.im, z.re, z.im);
}
inline void divide(std::size_t n, const complex_column& a, const complex_column& b, const complex_column& out) {
    core::functor::vector_math::complex_divide(n, a.re, a.im, b.re, b.im, out.re, out.im);
}

// A potential over the points of a block: `value` at every point, or where re is not null the
// values (re[i], im[i]), `value` being the last point's.
struct potential_column {
    std::complex<double> value;
    const double* re = nullptr;
    const double* im = nullptr;

    bool varies() const { return re != nullptr; }
    double real(std::size_t i) const { return re ? re[i] : value.real(); }
    double imag(std::size_t i) const { return im ? im[i] : value.imag(); }
};

// kz = sqrt(k² − potential + top) at each of n points (k2[i] = k²), the principal root, its
// argument formed as update_wave_vector forms it: (k² − Re potential) + Re top, and
// (0 − Im potential) + Im top.
inline void wave_numbers(std::size_t n, const double* k2, const potential_column& potential,
                         const potential_column& top, const complex_column& kz) {
    if (!potential.varies() && !top.varies()) {
        const double im = (0.0 - potential.value.imag()) + top.value.imag();
        for (std::size_t i = 0; i < n; ++i) {
            kz.re[i] = (k2[i] - potential.value.real()) + top.value.real();
            kz.im[i] = im;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            kz.re[i] = (k2[i] - potential.real(i)) + top.real(i);
            kz.im[i] = (0.0 - potential.imag(i)) + top.imag(i);
        }
    }
    sqrt_in_place(n, kz);
}

// The same with nonzero_wave_number's stand-in for a kz of exactly 0.
inline void nonzero_wave_numbers(std::size_t n, const double* k2, const potential_column& potential,
                                 const potential_column& top, const complex_column& kz) {
    wave_numbers(n, k2, potential, top, kz);
    for (std::size_t i = 0; i < n; ++i) {
        const bool zero = (kz.re[i] == 0.0) & (kz.im[i] == 0.0);
        kz.re[i] = zero ? zero_wave_number_stand_in : kz.re[i];
    }
}

// near[i] set to 1 where k² − potential + top, formed as wave_numbers forms it, lies within
// fraction·k² of 0 (k2[i] = k²), left as it is elsewhere.
inline void mark_critical_edge(std::size_t n, const double* k2, const potential_column& potential,
                               const potential_column& top, double fraction, double* near) {
    const auto mark = [&](auto potential_re, auto potential_im, auto top_re, auto top_im) {
        for (std::size_t i = 0; i < n; ++i) {
            const double re = (k2[i] - potential_re(i)) + top_re(i), reach = fraction * k2[i];
            const double im = (0.0 - potential_im(i)) + top_im(i);
            near[i] = re * re + im * im < reach * reach ? 1.0 : near[i];
        }
    };
    if (!potential.varies() && !top.varies()) {
        const std::complex<double> p = potential.value, t = top.value;
        mark([p](std::size_t) { return p.real(); }, [p](std::size_t) { return p.imag(); },
             [t](std::size_t) { return t.real(); }, [t](std::size_t) { return t.imag(); });
    } else {
        mark([&](std::size_t i) { return potential.real(i); }, [&](std::size_t i) { return potential.imag(i); },
             [&](std::size_t i) { return top.real(i); }, [&](std::size_t i) { return top.imag(i); });
    }
}

// Count columns of block_capacity doubles, made on first use and kept; a copy starts without,
// so that every worker copy of a parallel evaluation has its own.
template <std::size_t Count>
class scratch {
public:
    scratch() = default;
    scratch(const scratch&) {}
    scratch& operator=(const scratch&) = delete;

    double* column(std::size_t i) {
        if (!m_values) m_values = std::make_unique<double[]>(Count * stride);
        return m_values.get() + i * stride;
    }
    // Columns i and i + 1.
    complex_column complex(std::size_t i) { return {column(i), column(i + 1)}; }
    // A run of count columns of n <= block_capacity points: the real parts in columns i to
    // i + count − 1, the imaginary parts in the count columns after them.
    column_run run(std::size_t i, std::size_t count, std::size_t n) { return {{column(i), column(i + count)}, n}; }

private:
    // Columns 2 KB apart would put every other one 4 KB from its neighbours, and a loop that
    // writes some and reads others at the same point would wait on stores it does not read: the
    // processor tells loads from stores apart by their address below 4 KB first.
    static constexpr std::size_t stride = block_capacity + 8;

    std::unique_ptr<double[]> m_values;
};

}  // namespace ulvane::scattering::reflectivity::lanes
