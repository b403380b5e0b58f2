#pragma once

#include <cstddef>

#include "ulvane/core/functor/vector_math_table.h"
#include "ulvane/scattering/ff/box_ff_lanes.h"
#include "ulvane/scattering/potential/placed_particle.h"

// placed_particle_values over one instruction set's lanes (vector_lanes_*.h), for the files
// compiled for that set. It calls no inline function of the standard library: such a function's
// copy compiled for the set could be the one the linker keeps for every caller.
namespace ulvane::scattering::potential {

void placed_particle_values_avx512(const placed_particle& particle, std::size_t n, std::complex<double>* out);
void placed_particle_values_avx2(const placed_particle& particle, std::size_t n, std::complex<double>* out);
void placed_particle_values_scalar(const placed_particle& particle, std::size_t n, std::complex<double>* out);

template <class Lanes>
struct placed_particle_lanes {
    using functions = core::functor::vector_math::lane_functions<Lanes>;
    using vector = typename Lanes::vector;
    static constexpr std::size_t width = Lanes::width;

    // Points 0 to n − 1 as 2n doubles, real and imaginary parts; a tail shorter than the width
    // goes through the same code, padded with copies of its first point.
    static void values(const placed_particle& particle, std::size_t n, double* out) {
        // A copy whose address does not escape: the stores through `out` cannot change it, so the
        // loop keeps its values and tests in registers instead of reading them at every step.
        const placed_particle p = particle;
        std::size_t i = 0;
        for (; i + width <= n; i += width) lanes(p, i, out + 2 * i);
        if (i == n) return;
        double q[3][width];
        double f[width];
        for (std::size_t k = 0; k < width; ++k) {
            const std::size_t point = i + (i + k < n ? k : 0);
            for (std::size_t axis = 0; axis < 3; ++axis) q[axis][k] = p.q[axis][point * p.stride[axis]];
            f[k] = p.form_factor ? p.form_factor[point] : 0.0;
        }
        placed_particle tail = p;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            tail.q[axis] = q[axis];
            tail.stride[axis] = 1;
        }
        tail.form_factor = p.form_factor ? f : nullptr;
        double values[2 * width];
        lanes(tail, 0, values);
        for (std::size_t k = 0; k < 2 * (n - i); ++k) out[2 * i + k] = values[k];
    }

private:
    static vector at(const double* p, std::size_t stride) {
        if (stride == 0) return Lanes::broadcast(*p);
        if (stride == 1) return Lanes::load(p);
        return Lanes::load_strided(p, stride);
    }

    static bool origin(const double* r) { return r[0] == 0.0 && r[1] == 0.0 && r[2] == 0.0; }

    // exp(i angle); where the coordinate is 0 the angle is +-0 or NaN, whose sine is itself and
    // cosine 1 or NaN.
    static void unit(vector angle, bool zero, vector& s, vector& c) {
        if (zero) {
            s = angle;
            c = Lanes::broadcast(1.0) + angle * Lanes::broadcast(0.0);
            return;
        }
        const auto r = functions::sincos(angle);
        s = r.x;
        c = r.y;
    }

    // Inlined into the loop, which then reads the block's values and tests its flags once, not at
    // every call.
    [[gnu::always_inline]] static void lanes(const placed_particle& p, std::size_t i, double* out) {
        const vector q[3] = {at(p.q[0] + i * p.stride[0], p.stride[0]), at(p.q[1] + i * p.stride[1], p.stride[1]),
                             at(p.q[2] + i * p.stride[2], p.stride[2])};
        const vector f = p.form_factor ? Lanes::load(p.form_factor + i) : ff::box_ff_lanes<functions>::value(q, p.box);
        const vector zero = Lanes::broadcast(0.0);
        // 0, or NaN where a component is infinite or NaN: all that a phase at the origin keeps of
        // the wave vector. Its three products are +-0 or NaN, and their sum never overflows.
        const vector nan_of_q = (q[0] * zero + q[1] * zero) + q[2] * zero;
        // The form factor times its phase as the point path multiplies f + 0i by exp(i angle). At the
        // origin the angle is -nan_of_q, whose sine is itself and cosine 1 (or NaN): the product is
        // f·1 − 0·angle = f + nan_of_q and f·angle + 0·1, without the sine and cosine.
        vector f_re, f_im;
        if (origin(p.shape_position)) {
            f_re = f + nan_of_q;
            f_im = f * -nan_of_q + zero;
        } else {
            const double(&r0)[3] = p.shape_position;
            const auto e = functions::sincos(
                -((Lanes::broadcast(r0[0]) * q[0] + Lanes::broadcast(r0[1]) * q[1]) + Lanes::broadcast(r0[2]) * q[2]));
            f_re = f * e.y - zero * e.x;
            f_im = f * e.x + zero * e.y;
        }
        const vector rho_re = Lanes::broadcast(p.sld_re), rho_im = Lanes::broadcast(p.sld_im);
        const vector sixteen_pi = Lanes::broadcast(50.26548245743669);
        const vector a_re = (rho_re * f_re - rho_im * f_im) * sixteen_pi;
        const vector a_im = (rho_im * f_re + rho_re * f_im) * sixteen_pi;
        if (p.position_count == 1 && origin(p.positions)) {
            // The phase sum of one position at the origin is 1 + 0i, or NaN where a already is.
            Lanes::store_complex(out, a_re - zero * a_im, zero * a_re + a_im);
            return;
        }
        vector sum_re = zero, sum_im = zero;
        // A position at the origin adds 1 + 0i, or NaN where a component is infinite or NaN: the
        // product of its three unit numbers (1 or NaN, +-0 or NaN) is 1 +- 0i, and the sum, which
        // starts at +0, is never -0.
        for (std::size_t j = 0; j < p.position_count; ++j) {
            const double* r = p.positions + 3 * j;
            if (origin(r)) {
                sum_re = sum_re + (Lanes::broadcast(1.0) + nan_of_q);
                sum_im = sum_im + nan_of_q;
                continue;
            }
            vector sx, cx, sy, cy, sz, cz;
            unit(-q[0] * Lanes::broadcast(r[0]), r[0] == 0.0, sx, cx);
            unit(-q[1] * Lanes::broadcast(r[1]), r[1] == 0.0, sy, cy);
            unit(-q[2] * Lanes::broadcast(r[2]), r[2] == 0.0, sz, cz);
            const vector xy_re = cx * cy - sx * sy, xy_im = cx * sy + sx * cy;
            sum_re = sum_re + (xy_re * cz - xy_im * sz);
            sum_im = sum_im + (xy_re * sz + xy_im * cz);
        }
        Lanes::store_complex(out, sum_re * a_re - sum_im * a_im, sum_im * a_re + sum_re * a_im);
    }
};

}  // namespace ulvane::scattering::potential
