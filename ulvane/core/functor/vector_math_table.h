#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

#include "ulvane/core/functor/vector_math.h"
#include "ulvane/math/complex_exp_expm1.h"

// The functions of vector_math.h for one instruction set, one table per set.
namespace ulvane::core::functor::vector_math {

struct function_table {
#define ULVANE_VECTOR_TABLE_ENTRY(name, sleef, accuracy) void (*name)(std::size_t, const double*, double*);
    ULVANE_VECTOR_FUNCTIONS(ULVANE_VECTOR_TABLE_ENTRY)
#undef ULVANE_VECTOR_TABLE_ENTRY
    void (*sincos)(std::size_t, const double*, double*, double*);
    void (*sinc)(std::size_t, const double*, double*);
    void (*complex_exp)(std::size_t, const double*, const double*, double*, double*);
    void (*complex_exp_expm1)(std::size_t, const double*, const double*, double*, double*, double*, double*);
    void (*complex_sqrt)(std::size_t, const double*, const double*, double*, double*);
    void (*complex_divide)(std::size_t, const double*, const double*, const double*, const double*, double*, double*);
    const char* instruction_set;
    // Whether this processor has the instruction set.
    bool (*runs_here)();
};

extern const function_table avx512_functions;
extern const function_table avx2_functions;
extern const function_table scalar_functions;

// The functions run the first of these tables that runs here.
inline constexpr const function_table* tables_by_preference[] = {&avx512_functions, &avx2_functions, &scalar_functions};

// The functions of one instruction set as its lanes give them, with what SLEEF's own leave out:
// each lane's value its own argument's, and no overflow or flush before the value's. Lanes gives
// `vector`, `broadcast`, `abs`, `less` (a mask), `any` and `all` of a mask, `select` (mask, the
// lanes where set, the others), SLEEF's plain functions by name and `sincos`, and the variants
// `lanewise_sin`, `lanewise_cos`, `lanewise_tan` and `lanewise_sincos` that reduce each lane by
// its own argument.
template <class Lanes>
struct lane_functions : Lanes {
    using vector = typename Lanes::vector;

    static vector sin(vector x) { return own_reduction<&Lanes::sin, &Lanes::lanewise_sin>(x); }
    static vector cos(vector x) { return own_reduction<&Lanes::cos, &Lanes::lanewise_cos>(x); }
    static auto sincos(vector x) { return own_reduction<&Lanes::sincos, &Lanes::lanewise_sincos>(x); }

    static vector tan(vector x) { return subnormals_kept(x, own_reduction<&Lanes::tan, &Lanes::lanewise_tan>); }

    // SLEEF's exponential is inf from 709.782711149557 on, short of ln(DBL_MAX) = 709.782712893384:
    // there the square of exp(x/2), within 2.5 ulp.
    static vector exp(vector x) {
        return mended(Lanes::exp(x), Lanes::less(Lanes::broadcast(709.78), x), [x] {
            const vector root = Lanes::exp(x * Lanes::broadcast(0.5));
            return root * root;
        });
    }

    // exp(x) and expm1(x) from one of SLEEF's two where the lanes agree: 1 + expm1(x) and expm1(x)
    // where |x| < 1/2, exp(x) and exp(x) − 1 elsewhere, each lane by its own. Zeros, the phases of
    // waves that do not decay, take 1 and themselves, as expm1 gives them, without a call.
    static std::pair<vector, vector> exp_and_expm1(vector x) {
        const vector a = Lanes::abs(x), one = Lanes::broadcast(1.0);
        if (Lanes::all(Lanes::less(a, Lanes::broadcast(0x1p-1074)))) return {one, x};
        const auto small = Lanes::less(a, Lanes::broadcast(0.5));
        if (Lanes::all(small)) {
            const vector m = Lanes::expm1(x);
            return {one + m, m};
        }
        const vector e = exp(x);
        if (!Lanes::any(small)) return {e, e - one};
        const vector m = Lanes::expm1(x);
        return {Lanes::select(small, one + m, e), Lanes::select(small, m, e - one)};
    }

    // SLEEF's asinh and acosh are infinite beyond sqrt(DBL_MAX), about 2^512; from 2^511 on both
    // are ln|x| + ln 2 to within 2^-1000 relative.
    static vector asinh(vector x) {
        const vector a = Lanes::abs(x);
        return subnormals_kept(x, [&](vector x) {
            return mended(Lanes::asinh(x), Lanes::less(Lanes::broadcast(0x1p511), a), [&] {
                const vector y = log_of_twice(a);
                return Lanes::select(Lanes::less(x, Lanes::broadcast(0.0)), -y, y);
            });
        });
    }
    static vector acosh(vector x) {
        return mended(Lanes::acosh(x), Lanes::less(Lanes::broadcast(0x1p511), x), [x] { return log_of_twice(x); });
    }

private:
    // SLEEF's plain sine, cosine and tangent reduce all lanes of a vector one way, and once one
    // lane is 1e14 or beyond (or inf, or NaN) by Payne-Hanek's method, which gives the others
    // other bits than their own reduction. The lanewise variants reduce each lane by its own
    // argument, after the shortest reduction for all; a vector whose lanes all lie in [16, 2^46),
    // where every lane alone takes the middle one, skips that.
    template <auto Plain, auto Lanewise>
    static auto own_reduction(vector x) {
        const vector a = Lanes::abs(x);
        const bool middle =
            Lanes::all(Lanes::less(a, Lanes::broadcast(0x1p46))) && !Lanes::any(Lanes::less(a, Lanes::broadcast(16.0)));
        return middle ? Plain(x) : Lanewise(x);
    }

    // SLEEF's tangent and asinh are 0 at the smallest subnormal; below the smallest normal number
    // both round to x, as they do far above. The lanes are known before f runs.
    template <class F>
    static vector subnormals_kept(vector x, F f) {
        const auto subnormal = Lanes::less(Lanes::abs(x), Lanes::broadcast(0x1p-1022));
        return mended(f(x), subnormal, [x] { return x; });
    }

    static vector log_of_twice(vector a) { return Lanes::log(a) + Lanes::broadcast(std::numbers::ln2); }

    // y with the lanes of the mask taken from fix(), which runs only when there are any.
    template <class Mask, class Fix>
    static vector mended(vector y, Mask lanes, Fix fix) {
        return Lanes::any(lanes) ? Lanes::select(lanes, fix(), y) : y;
    }
};

// The loops over one instruction set's lanes: Lanes gives `width`, `load`, `store` and what
// lane_functions needs. A tail shorter than the width goes through the same code, padded with
// copies of its first element.
template <class Lanes>
struct lane_loops {
    using functions = lane_functions<Lanes>;
    // The element-wise steps' own functions, a type of this set's, so that what they instantiate
    // is this file's own (see complex_exp).
    struct element_functions {
        static double abs(double v) { return __builtin_fabs(v); }
    };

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
            const auto r = functions::sincos(Lanes::load(x + i));
            Lanes::store(s + i, r.x);
            Lanes::store(c + i, r.y);
        }
        if (i == n) return;
        double in[Lanes::width];
        double out_s[Lanes::width];
        double out_c[Lanes::width];
        for (std::size_t k = 0; k < Lanes::width; ++k) in[k] = x[i + (i + k < n ? k : 0)];
        const auto r = functions::sincos(Lanes::load(in));
        Lanes::store(out_s, r.x);
        Lanes::store(out_c, r.y);
        for (std::size_t k = 0; i + k < n; ++k) {
            s[i + k] = out_s[k];
            c[i + k] = out_c[k];
        }
    }

    static void exp_and_expm1(std::size_t n, const double* x, double* e, double* m) {
        std::size_t i = 0;
        for (; i + Lanes::width <= n; i += Lanes::width) {
            const auto r = functions::exp_and_expm1(Lanes::load(x + i));
            Lanes::store(e + i, r.first);
            Lanes::store(m + i, r.second);
        }
        if (i == n) return;
        double in[Lanes::width];
        double out_e[Lanes::width];
        double out_m[Lanes::width];
        for (std::size_t k = 0; k < Lanes::width; ++k) in[k] = x[i + (i + k < n ? k : 0)];
        const auto r = functions::exp_and_expm1(Lanes::load(in));
        Lanes::store(out_e, r.first);
        Lanes::store(out_m, r.second);
        for (std::size_t k = 0; i + k < n; ++k) {
            e[i + k] = out_e[k];
            m[i + k] = out_m[k];
        }
    }

    // Compiled for the set too, so that the quotient and the choice run on its vectors.
    static void sinc(std::size_t n, const double* x, double* y) {
        constexpr std::size_t step = 256;
        double s[step];
        for (std::size_t first = 0; first < n; first += step) {
            const std::size_t m = n - first < step ? n - first : step;
            apply<&functions::sin>(m, x + first, s);
            for (std::size_t i = 0; i < m; ++i) {
                const double t = x[first + i];
                y[first + i] = (t < 0 ? -t : t) <= 0x1p-52 ? 1.0 : s[i] / t;
            }
        }
    }

    // The element-wise steps are compiled for the set too, without contraction (see CMakeLists.txt),
    // so that an element's bits do not depend on whether it went through the vector loop or its
    // remainder. They call builtins, not the inline functions of <cmath>: unoptimised, a file
    // compiled for the set would emit its own weak copy of such a function, with the set's
    // instructions, and the linker may keep that copy for every caller in the program.
    static void complex_exp(std::size_t n, const double* x, const double* y, double* re, double* im) {
        constexpr std::size_t step = 256;
        double e[step];
        double s[step];
        double c[step];
        for (std::size_t first = 0; first < n; first += step) {
            const std::size_t m = n - first < step ? n - first : step;
            apply<&functions::exp>(m, x + first, e);
            sincos(m, y + first, s, c);
            for (std::size_t i = 0; i < m; ++i) {
                const double v = y[first + i];
                re[first + i] = e[i] * c[i];
                im[first + i] = v == 0.0 ? v : e[i] * s[i];
            }
        }
    }

    static void complex_exp_expm1(std::size_t n, const double* x, const double* y, double* exp_re, double* exp_im,
                                  double* expm1_re, double* expm1_im) {
        constexpr std::size_t step = 256;
        double u[step];
        double v[step];
        double e[step];
        double m[step];
        double s[step];
        double c[step];
        for (std::size_t first = 0; first < n; first += step) {
            const std::size_t count = n - first < step ? n - first : step;
            bool real = true;
            for (std::size_t i = 0; i < count; ++i) {
                u[i] = x[first + i];
                v[i] = y[first + i];
                s[i] = v[i] * 0.5;
                real &= v[i] == 0.0;
            }
            exp_and_expm1(count, u, e, m);
            // Real arguments, the dampings of waves that do not decay, need no sine: sin(+-0) = +-0
            // and cos(+-0) = 1 exactly, as the functions give them.
            if (real)
                for (std::size_t i = 0; i < count; ++i) c[i] = 1.0;
            else
                sincos(count, s, s, c);
            for (std::size_t i = 0; i < count; ++i) {
                const math::exp_expm1_parts p =
                    math::exp_expm1_from<element_functions>(u[i], v[i], e[i], m[i], s[i], c[i]);
                exp_re[first + i] = p.exp_re;
                exp_im[first + i] = p.exp_im;
                expm1_re[first + i] = p.expm1_re;
                expm1_im[first + i] = p.expm1_im;
            }
        }
    }

    static void complex_sqrt(std::size_t n, const double* x, const double* y, double* re, double* im) {
        for (std::size_t i = 0; i < n; ++i) {
            const double a = x[i], b = y[i];
            const double size = __builtin_fabs(a) + __builtin_fabs(b);
            const bool tiny = size<0x1p-500, huge = size> 0x1p500;
            const double scale = tiny ? 0x1p600 : huge ? 0x1p-600 : 1.0;
            const double back = tiny ? 0x1p-300 : huge ? 0x1p300 : 1.0;
            const double as = a * scale, bs = b * scale;
            const double t = __builtin_sqrt((__builtin_sqrt(as * as + bs * bs) + __builtin_fabs(as)) * 0.5);
            double r = as >= 0.0 ? t : __builtin_fabs(bs) / (t + t);
            double j = as >= 0.0 ? bs / (t + t) : __builtin_copysign(t, bs);
            r = t == 0.0 ? 0.0 : r;
            j = t == 0.0 ? bs : j;
            r = __builtin_isinf(b) ? __builtin_fabs(b) : r;
            j = __builtin_isinf(b) ? bs : j;
            re[i] = r * back;
            im[i] = j * back;
        }
    }

    static void complex_divide(std::size_t n, const double* a, const double* b, const double* c, const double* d,
                               double* re, double* im) {
        for (std::size_t i = 0; i < n; ++i) {
            const bool wide = __builtin_fabs(c[i]) > __builtin_fabs(d[i]);
            const double p = wide ? a[i] : b[i], q = wide ? b[i] : -a[i];
            const double u = wide ? c[i] : d[i], v = wide ? d[i] : -c[i];
            const double t = v / u;
            const double inverse = 1.0 / (t * v + u);
            re[i] = (p + q * t) * inverse;
            im[i] = (q - p * t) * inverse;
        }
    }

    static constexpr function_table table(const char* name, bool (*runs_here)()) {
        return {
#define ULVANE_VECTOR_TABLE_VALUE(f, sleef, accuracy) &apply<&functions::f>,
            ULVANE_VECTOR_FUNCTIONS(ULVANE_VECTOR_TABLE_VALUE)
#undef ULVANE_VECTOR_TABLE_VALUE
                & sincos,
            &sinc,
            &complex_exp,
            &complex_exp_expm1,
            &complex_sqrt,
            &complex_divide,
            name,
            runs_here};
    }
};

}  // namespace ulvane::core::functor::vector_math
