#pragma once

#include <cmath>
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
    void (*complex_exp)(std::size_t, const double*, const double*, double*, double*);
    void (*complex_sqrt)(std::size_t, const double*, const double*, double*, double*);
    void (*complex_divide)(std::size_t, const double*, const double*, const double*, const double*, double*, double*);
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

    // The element-wise steps are compiled for the set too, without contraction (see CMakeLists.txt),
    // so that an element's bits do not depend on whether it went through the vector loop or its
    // remainder.
    static void complex_exp(std::size_t n, const double* x, const double* y, double* re, double* im) {
        constexpr std::size_t step = 256;
        double e[step];
        double s[step];
        double c[step];
        for (std::size_t first = 0; first < n; first += step) {
            const std::size_t m = n - first < step ? n - first : step;
            apply<&Lanes::exp>(m, x + first, e);
            sincos(m, y + first, s, c);
            for (std::size_t i = 0; i < m; ++i) {
                const double v = y[first + i];
                re[first + i] = e[i] * c[i];
                im[first + i] = v == 0.0 ? v : e[i] * s[i];
            }
        }
    }

    static void complex_sqrt(std::size_t n, const double* x, const double* y, double* re, double* im) {
        for (std::size_t i = 0; i < n; ++i) {
            const double a = x[i], b = y[i];
            const double size = std::fabs(a) + std::fabs(b);
            const bool tiny = size<0x1p-500, huge = size> 0x1p500;
            const double scale = tiny ? 0x1p600 : huge ? 0x1p-600 : 1.0;
            const double back = tiny ? 0x1p-300 : huge ? 0x1p300 : 1.0;
            const double as = a * scale, bs = b * scale;
            const double t = std::sqrt((std::sqrt(as * as + bs * bs) + std::fabs(as)) * 0.5);
            double r = as >= 0.0 ? t : std::fabs(bs) / (t + t);
            double j = as >= 0.0 ? bs / (t + t) : std::copysign(t, bs);
            r = t == 0.0 ? 0.0 : r;
            j = t == 0.0 ? bs : j;
            r = std::isinf(b) ? std::fabs(b) : r;
            j = std::isinf(b) ? bs : j;
            re[i] = r * back;
            im[i] = j * back;
        }
    }

    static void complex_divide(std::size_t n, const double* a, const double* b, const double* c, const double* d,
                               double* re, double* im) {
        for (std::size_t i = 0; i < n; ++i) {
            const bool wide = std::fabs(c[i]) > std::fabs(d[i]);
            const double p = wide ? a[i] : b[i], q = wide ? b[i] : -a[i];
            const double u = wide ? c[i] : d[i], v = wide ? d[i] : -c[i];
            const double t = v / u;
            const double inverse = 1.0 / (t * v + u);
            re[i] = (p + q * t) * inverse;
            im[i] = (q - p * t) * inverse;
        }
    }

    static constexpr function_table table(const char* name) {
        return {
#define ULVANE_VECTOR_TABLE_VALUE(f, sleef, accuracy) &apply<&Lanes::f>,
            ULVANE_VECTOR_FUNCTIONS(ULVANE_VECTOR_TABLE_VALUE)
#undef ULVANE_VECTOR_TABLE_VALUE
                & sincos,
            &sinc,
            &complex_exp,
            &complex_sqrt,
            &complex_divide,
            name};
    }
};

}  // namespace ulvane::core::functor::vector_math
