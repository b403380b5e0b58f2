#include "ulvane/core/functor/vector_math.h"

#include <algorithm>

#include <sleef.h>

#include "ulvane/core/functor/vector_math_table.h"

namespace ulvane::core::functor::vector_math {

namespace {

struct scalar_lanes {
    static constexpr std::size_t width = 1;
    static double load(const double* p) { return *p; }
    static void store(double* p, double v) { *p = v; }
#define ULVANE_SCALAR_FUNCTION(name, sleef, accuracy) \
    static double name(double v) { return Sleef_##sleef##_##accuracy(v); }
    ULVANE_VECTOR_FUNCTIONS(ULVANE_SCALAR_FUNCTION)
#undef ULVANE_SCALAR_FUNCTION
    static Sleef_double2 sincos(double v) { return Sleef_sincos_u10(v); }
};

const function_table& chosen() {
    static const function_table& table = [&]() -> const function_table& {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) return avx512_functions;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return avx2_functions;
        return scalar_functions;
    }();
    return table;
}

}  // namespace

const function_table scalar_functions = lane_loops<scalar_lanes>::table("scalar");

#define ULVANE_VECTOR_FUNCTION_DEFINITION(name, sleef, accuracy) \
    void name(std::size_t n, const double* x, double* y) { chosen().name(n, x, y); }
ULVANE_VECTOR_FUNCTIONS(ULVANE_VECTOR_FUNCTION_DEFINITION)
#undef ULVANE_VECTOR_FUNCTION_DEFINITION

// Phases of particles at the origin are all zeros: sin(+-0) = +-0 and cos(+-0) = 1 exactly, as
// the functions give them.
void sincos(std::size_t n, const double* x, double* s, double* c) {
    if (std::all_of(x, x + n, [](double v) { return v == 0.0; })) {
        std::copy_n(x, n, s);
        std::fill_n(c, n, 1.0);
        return;
    }
    chosen().sincos(n, x, s, c);
}

void sinc(std::size_t n, const double* x, double* y) { chosen().sinc(n, x, y); }

void complex_exp(std::size_t n, const double* x, const double* y, double* re, double* im) {
    chosen().complex_exp(n, x, y, re, im);
}

void complex_sqrt(std::size_t n, const double* x, const double* y, double* re, double* im) {
    chosen().complex_sqrt(n, x, y, re, im);
}

void complex_divide(std::size_t n, const double* a, const double* b, const double* c, const double* d, double* re,
                    double* im) {
    chosen().complex_divide(n, a, b, c, d, re, im);
}

const char* instruction_set() { return chosen().instruction_set; }

}  // namespace ulvane::core::functor::vector_math
