#pragma once

#include <cstddef>

// The box's form factor written once over the lanes of a vector: the point path instantiates it on
// one double and the C library's functions, the block path and the potential's one pass on an
// instruction set's lanes and SLEEF's. Lanes gives `vector` with its operators, `broadcast`, `abs`,
// `less` (a mask), `select` (mask, the lanes where set, the others), `sin` and `exp`; the block
// loop also `width`, `load` and `store`. It calls no inline function of the standard library: such
// a function's copy compiled for an instruction set could be the one the linker keeps for every
// caller.
namespace ulvane::scattering::ff {

// box_ff_block at each instruction set (each run only where the processor has it).
void box_ff_block_avx512(std::size_t n, const double* const (&q)[3], const double (&box)[6], double* out);
void box_ff_block_avx2(std::size_t n, const double* const (&q)[3], const double (&box)[6], double* out);

template <class Lanes>
struct box_ff_lanes {
    using vector = typename Lanes::vector;

    // wx wy wz · Π sinc(qk wk / 2) · exp(−qk² swk² / 2) of box = (wx, wy, wz, swx, swy, swz).
    [[gnu::always_inline]] static vector value(const vector (&q)[3], const double (&box)[6]) {
        // The three sines first, independent of one another, then their product.
        const vector half = Lanes::broadcast(0.5);
        const vector sx = sinc(q[0] * Lanes::broadcast(box[0]) * half),
                     sy = sinc(q[1] * Lanes::broadcast(box[1]) * half),
                     sz = sinc(q[2] * Lanes::broadcast(box[2]) * half);
        const vector f = ((Lanes::broadcast(box[0] * box[1] * box[2]) * sx) * sy) * sz;
        return f * ((damping(q[0], box[3]) * damping(q[1], box[4])) * damping(q[2], box[5]));
    }

    // The box at points 0 to n − 1 of the columns q; a tail shorter than the width goes through the
    // same code, padded with copies of its first point.
    static void block(std::size_t n, const double* const (&q)[3], const double (&box)[6], double* out) {
        std::size_t i = 0;
        for (; i + Lanes::width <= n; i += Lanes::width) {
            const vector at[3] = {Lanes::load(q[0] + i), Lanes::load(q[1] + i), Lanes::load(q[2] + i)};
            Lanes::store(out + i, value(at, box));
        }
        if (i == n) return;
        double tail[3][Lanes::width];
        for (std::size_t axis = 0; axis < 3; ++axis)
            for (std::size_t k = 0; k < Lanes::width; ++k) tail[axis][k] = q[axis][i + (i + k < n ? k : 0)];
        const vector at[3] = {Lanes::load(tail[0]), Lanes::load(tail[1]), Lanes::load(tail[2])};
        double values[Lanes::width];
        Lanes::store(values, value(at, box));
        for (std::size_t k = 0; i + k < n; ++k) out[i + k] = values[k];
    }

private:
    // sin(t)/t, exactly 1 for |t| <= 2^-52.
    static vector sinc(vector t) {
        return Lanes::select(Lanes::less(Lanes::abs(t), Lanes::broadcast(0x1.0000000000001p-52)), Lanes::broadcast(1.0),
                             Lanes::sin(t) / t);
    }

    // exp(−k²s²/2); without a width 1, as gauss_damping (form_factor_math.h).
    static vector damping(vector k, double s) {
        if (s == 0.0) return Lanes::broadcast(1.0);
        return Lanes::exp(-(k * k) * Lanes::broadcast(s * s) / Lanes::broadcast(2.0));
    }
};

}  // namespace ulvane::scattering::ff
