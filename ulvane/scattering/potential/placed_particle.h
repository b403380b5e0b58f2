#pragma once

#include <complex>
#include <cstddef>

namespace ulvane::scattering::potential {

// What the potential of a closed-form solid keeps for the points of one block: where the wave
// vector lies, the solid, where it sits, the positions and the material's SLD. Plain arrays: the
// loops compiled for each instruction set read them without the standard library's inline code.
struct placed_particle {
    // Component `axis` of point k is q[axis][k * stride[axis]]; stride 0 gives every point one value.
    const double* q[3];
    std::size_t stride[3];
    // The real form factor at each point, or nullptr for the box of `box` (wx, wy, wz, swx, swy, swz).
    const double* form_factor;
    double box[6];
    // The position of the shape's phase, and the positions of the phase sum.
    double shape_position[3];
    const double* positions;  // x, y, z of each
    std::size_t position_count;
    double sld_re;
    double sld_im;
};

// 16π · SLD · F(q) · exp(−i q·shape_position) · Σ_r exp(−i q·r) at points 0 to n − 1, in one pass
// at the widest instruction set of vector_math.h, with the roundings of the potential's point path
// and SLEEF's sine, cosine and exponential in place of the C library's: the box's sinc of each half
// product and its Gaussian factors, the product of the form factor and its phase, 16π·SLD times
// that, the sum of the positions' phases, each the product of its three axes' unit complex
// numbers, and the product of the two. Each value depends on its own point alone.
void placed_particle_values(const placed_particle& particle, std::size_t n, std::complex<double>* out);

}  // namespace ulvane::scattering::potential
