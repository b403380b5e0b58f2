// Compiled with AVX-512F enabled (see CMakeLists.txt).
#include <immintrin.h>
#include <sleef.h>

#include "potential_reference_loop.h"

namespace potential_reference {

namespace {

// Gives box_loop eight doubles per vector, with comparisons held in a bit mask, one bit per lane,
// instead of a full vector. box_avx512 is the loop built on these lanes.
struct avx512_lanes {
    using vector = __m512d;
    static constexpr std::size_t width = 8;
    static vector load_every_third(const double* p) {
        return _mm512_set_pd(p[21], p[18], p[15], p[12], p[9], p[6], p[3], p[0]);
    }
    static vector broadcast(double v) { return _mm512_set1_pd(v); }
    static vector abs(vector v) { return _mm512_abs_pd(v); }
    static __mmask8 less(vector a, vector b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    // The blend takes its last operand where the bit is set, hence b before a.
    static vector select(__mmask8 m, vector a, vector b) { return _mm512_mask_blend_pd(m, b, a); }
    static vector sin(vector t) { return Sleef_sind8_u10avx512f(t); }
    static vector exp(vector t) { return Sleef_expd8_u10avx512f(t); }
    static Sleef___m512d_2 sincos(vector t) { return Sleef_sincosd8_u10avx512f(t); }
    static void store_complex(std::complex<double>* out, vector re, vector im) {
        auto* p = reinterpret_cast<double*>(out);
        // Indices 0 to 7 pick from re and 8 to 15 from im, listed highest lane first: read from
        // the right, 0, 8, 1, 9 gives re0 im0 re1 im1. The second store does the same for points 4
        // to 7.
        _mm512_storeu_pd(p, _mm512_permutex2var_pd(re, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), im));
        _mm512_storeu_pd(p + 8, _mm512_permutex2var_pd(re, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), im));
    }
};

}  // namespace

void box_avx512(const box_t& box, std::size_t points, const double* q, std::complex<double>* out) {
    box_loop<avx512_lanes>(box, points, q, out);
}

}  // namespace potential_reference
