#pragma once

#include <cstddef>

#include "ulvane/core/functor/vector_math.h"

// The functions of vector_math.h for one instruction set, one table per set.
namespace ulvane::core::functor::vector_math {

struct function_table {
#define ULVANE_VECTOR_TABLE_ENTRY(name, sleef, accuracy) void (*name)(std::size_t, const double*, double*);
    ULVANE_VECTOR_FUNCTIONS(ULVANE_VECTOR_TABLE_ENTRY)
#undef ULVANE_VECTOR_TABLE_ENTRY
    void (*sincos)(std::size_t, const double*, double*, double*);
    void (*sinc)(std::size_t, const double*, double*);
    const char* instruction_set;
};

extern const function_table avx512_functions;
extern const function_table avx2_functions;
extern const function_table scalar_functions;

// The loops over one instruction set's lanes: Lanes gives `width`, `type`, `load`, `store`, the
// functions by name and `sincos`. A tail shorter than the width goes through the same code,
// padded with copies of its first element, so every element takes the same path.
template <class Lanes>
struct lane_loops {
    template <auto Function>
    static void apply(std::size_t n, const double* x, double* y) {
        std::size_t i = 0;
        for (; i + Lanes::width <= n; i += Lanes::width) Lanes::store(y + i, Function(Lanes::load(x + i)));
        if (i == n) return;
        double in[Lanes::width];
        double out[Lanes::width];
        for (std::size_t k = 0; k < Lanes::width; ++k) in[k] = x[i + (i + k < n ? k : 0)];
        Lanes::store(out, Function(Lanes::load(in)));
        for (std::size_t k = 0; i + k < n; ++k) y[i + k] = out[k];
    }

    static void sincos(std::size_t n, const double* x, double* s, double* c) {
        std::size_t i = 0;
        for (; i + Lanes::width <= n; i += Lanes::width) {
            const auto r = Lanes::sincos(Lanes::load(x + i));
            Lanes::store(s + i, r.x);
            Lanes::store(c + i, r.y);
        }
        if (i == n) return;
        double in[Lanes::width];
        double out_s[Lanes::width];
        double out_c[Lanes::width];
        for (std::size_t k = 0; k < Lanes::width; ++k) in[k] = x[i + (i + k < n ? k : 0)];
        const auto r = Lanes::sincos(Lanes::load(in));
        Lanes::store(out_s, r.x);
        Lanes::store(out_c, r.y);
        for (std::size_t k = 0; i + k < n; ++k) {
            s[i + k] = out_s[k];
            c[i + k] = out_c[k];
        }
    }

    // Compiled for the set too, so that the quotient and the choice run on its vectors.
    static void sinc(std::size_t n, const double* x, double* y) {
        constexpr std::size_t step = 256;
        double s[step];
        for (std::size_t first = 0; first < n; first += step) {
            const std::size_t m = n - first < step ? n - first : step;
            apply<&Lanes::sin>(m, x + first, s);
            for (std::size_t i = 0; i < m; ++i) {
                const double t = x[first + i];
                y[first + i] = (t < 0 ? -t : t) <= 0x1p-52 ? 1.0 : s[i] / t;
            }
        }
    }

    static constexpr function_table table(const char* name) {
        return {
#define ULVANE_VECTOR_TABLE_VALUE(f, sleef, accuracy) &apply<&Lanes::f>,
            ULVANE_VECTOR_FUNCTIONS(ULVANE_VECTOR_TABLE_VALUE)
#undef ULVANE_VECTOR_TABLE_VALUE
                &sincos, &sinc, name};
    }
};

}  // namespace ulvane::core::functor::vector_math
