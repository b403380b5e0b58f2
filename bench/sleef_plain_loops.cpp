// Compiled with AVX-512F enabled (see CMakeLists.txt).
#include "sleef_plain_loops.h"

#include <immintrin.h>
#include <sleef.h>

namespace sleef_plain_loops {

// Whole vectors of eight, the tail through SLEEF's scalar function.
#define SLEEF_PLAIN_LOOP_DEFINITION(name)                                                                        \
    void name(std::size_t n, const double* x, double* y) {                                                       \
        std::size_t i = 0;                                                                                       \
        for (; i + 8 <= n; i += 8) _mm512_storeu_pd(y + i, Sleef_##name##d8_u10avx512f(_mm512_loadu_pd(x + i))); \
        for (; i < n; ++i) y[i] = Sleef_##name##_u10(x[i]);                                                      \
    }
SLEEF_PLAIN_LOOP_FUNCTIONS(SLEEF_PLAIN_LOOP_DEFINITION)
#undef SLEEF_PLAIN_LOOP_DEFINITION

}  // namespace sleef_plain_loops
