#pragma once

#include <complex>
#include <cstddef>

// potential_bench's reference: the box potential written by hand as one loop over the points,
// 16π · SLD · F(q) · exp(−i q·r) of one position r, F the box form factor of a box at the origin
// without scattering widths. It forms each quantity with the same roundings as the library's point
// path (the sinc of each half product, the phase as the product of the three axes' unit complex
// numbers), and, as a hand-written loop for these arguments would, leaves out the factors of the
// coordinates that are zero. Lanes gives `vector`, `width`, `load_every_third`, `broadcast`,
// `select_if_tiny` (1 where |t| <= 2^-52, else s / t), `sin`, `sincos` (sine x and cosine y) and
// `store_complex`; the operators are the vector types' own.
namespace potential_reference {

struct box_t {
    double wx, wy, wz;
    double x, y, z;
    std::complex<double> sld;
};

template <class Lanes>
void box_loop(const box_t& box, std::size_t points, const double* q, std::complex<double>* out) {
    using vector = typename Lanes::vector;
    const vector volume = Lanes::broadcast(box.wx * box.wy * box.wz);
    const vector half_x = Lanes::broadcast(box.wx), half_y = Lanes::broadcast(box.wy),
                 half_z = Lanes::broadcast(box.wz), two = Lanes::broadcast(2.0);
    const vector a_re = Lanes::broadcast(box.sld.real() * 50.26548245743669);
    const vector a_im = Lanes::broadcast(box.sld.imag() * 50.26548245743669);
    const double r[3] = {box.x, box.y, box.z};
    for (std::size_t i = 0; i + Lanes::width <= points; i += Lanes::width) {
        const vector qx = Lanes::load_every_third(q + 3 * i), qy = Lanes::load_every_third(q + 3 * i + 1),
                     qz = Lanes::load_every_third(q + 3 * i + 2);
        const vector tx = qx * half_x / two, ty = qy * half_y / two, tz = qz * half_z / two;
        const vector f = volume * Lanes::select_if_tiny(tx, Lanes::sin(tx)) *
                         Lanes::select_if_tiny(ty, Lanes::sin(ty)) * Lanes::select_if_tiny(tz, Lanes::sin(tz));
        vector re = a_re * f, im = a_im * f;
        const vector axes[3] = {qx, qy, qz};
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
