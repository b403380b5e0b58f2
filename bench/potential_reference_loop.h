#pragma once

#include <complex>
#include <cstddef>

#include "ulvane/scattering/ff/box_ff_lanes.h"

// potential_bench's reference: the box potential written by hand as one loop over the points,
// 16π · SLD · F(q) · exp(−i q·r) of one position r, F the library's box form factor
// (ff/box_ff_lanes.h) of a box at the origin without scattering widths. It forms the phase with the
// same roundings as the library's point path (the product of the three axes' unit complex
// numbers), and, as a hand-written loop for these arguments would, leaves out the factors of the
// coordinates that are zero. Lanes gives what the box's lanes need, `width`, `load_every_third`,
// `sincos` (sine x and cosine y) and `store_complex`; the operators are the vector types' own.
namespace potential_reference {

struct box_t {
    double wx, wy, wz;
    double x, y, z;
    std::complex<double> sld;
};

template <class Lanes>
void box_loop(const box_t& box, std::size_t points, const double* q, std::complex<double>* out) {
    using vector = typename Lanes::vector;
    const double widths[6] = {box.wx, box.wy, box.wz, 0.0, 0.0, 0.0};
    const vector a_re = Lanes::broadcast(box.sld.real() * 50.26548245743669);
    const vector a_im = Lanes::broadcast(box.sld.imag() * 50.26548245743669);
    const double r[3] = {box.x, box.y, box.z};
    for (std::size_t i = 0; i + Lanes::width <= points; i += Lanes::width) {
        const vector axes[3] = {Lanes::load_every_third(q + 3 * i), Lanes::load_every_third(q + 3 * i + 1),
                                Lanes::load_every_third(q + 3 * i + 2)};
        const vector f = ulvane::scattering::ff::box_ff_lanes<Lanes>::value(axes, widths);
        vector re = a_re * f, im = a_im * f;
        for (std::size_t k = 0; k < 3; ++k) {
            if (r[k] == 0.0) continue;
            const auto e = Lanes::sincos(-axes[k] * Lanes::broadcast(r[k]));
            const vector next_re = re * e.y - im * e.x;
            im = re * e.x + im * e.y;
            re = next_re;
        }
        Lanes::store_complex(out + i, re, im);
    }
}

// The loop at each instruction set: SLEEF's plain u10 functions on AVX2 with FMA and on AVX-512F
// (each run only where the processor has it), the C library's one point at a time.
void box_avx2(const box_t& box, std::size_t points, const double* q, std::complex<double>* out);
void box_avx512(const box_t& box, std::size_t points, const double* q, std::complex<double>* out);
void box_libm(const box_t& box, std::size_t points, const double* q, std::complex<double>* out);

}  // namespace potential_reference
