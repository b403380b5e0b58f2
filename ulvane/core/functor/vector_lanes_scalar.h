#pragma once

// One double as the vector lanes of the loops of vector_math_table.h and the block kernels built on
// them, through SLEEF's scalar functions: the code that runs where the processor has no vector set
// of the table's.
#include <sleef.h>

#include <cmath>
#include <cstddef>

#include "ulvane/core/functor/vector_math.h"

namespace ulvane::core::functor::vector_math {

namespace {

struct scalar_lanes {
    using vector = double;
    static constexpr std::size_t width = 1;
    static double load(const double* p) { return *p; }
    static void store(double* p, double v) { *p = v; }
    static double load_strided(const double* p, std::size_t) { return *p; }
    static void store_complex(double* p, double re, double im) {
        p[0] = re;
        p[1] = im;
    }
    static double broadcast(double v) { return v; }
    static double abs(double v) { return std::fabs(v); }
    static bool less(double a, double b) { return a < b; }
    static bool any(bool m) { return m; }
    static bool all(bool m) { return m; }
    static double select(bool m, double a, double b) { return m ? a : b; }
#define ULVANE_SCALAR_FUNCTION(name, sleef, accuracy) \
    static double name(double v) { return Sleef_##sleef##_##accuracy(v); }
    ULVANE_VECTOR_FUNCTIONS(ULVANE_SCALAR_FUNCTION)
#undef ULVANE_SCALAR_FUNCTION
    static Sleef_double2 sincos(double v) { return Sleef_sincos_u10(v); }
    // A lane alone: its reduction is its own.
    static double lanewise_sin(double v) { return sin(v); }
    static double lanewise_cos(double v) { return cos(v); }
    static double lanewise_tan(double v) { return tan(v); }
    static Sleef_double2 lanewise_sincos(double v) { return sincos(v); }
};

}  // namespace

}  // namespace ulvane::core::functor::vector_math
