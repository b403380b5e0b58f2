// Compiled with AVX2 and FMA enabled (see CMakeLists.txt).
#include <immintrin.h>
#include <sleef.h>

#include "potential_reference_loop.h"

namespace potential_reference {

namespace {

// Gives box_loop four doubles per vector, so one pass takes four q-points: coordinates are
// gathered from the interleaved array, computed on in separate registers and woven back into
// complex numbers. box_avx2 is the loop built on these lanes.
struct avx2_lanes {
    using vector = __m256d;
    static constexpr std::size_t width = 4;
    // The set intrinsic lists the highest lane first, so p[0] lands in lane 0 and p[9], the same
    // coordinate three points on, in lane 3.
    static vector load_every_third(const double* p) { return _mm256_set_pd(p[9], p[6], p[3], p[0]); }
    static vector broadcast(double v) { return _mm256_set1_pd(v); }
    static vector abs(vector v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
    static vector less(vector a, vector b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static vector select(vector m, vector a, vector b) { return _mm256_blendv_pd(b, a, m); }
    static vector sin(vector t) { return Sleef_sind4_u10avx2(t); }
    static vector exp(vector t) { return Sleef_expd4_u10avx2(t); }
    static Sleef___m256d_2 sincos(vector t) { return Sleef_sincosd4_u10avx2(t); }
    static void store_complex(std::complex<double>* out, vector re, vector im) {
        // Unpacking works within 128-bit halves: low holds re0 im0 re2 im2 and high re1 im1 re3
        // im3, so the permutes 0x20 and 0x31 restore point order.
        const vector low = _mm256_unpacklo_pd(re, im), high = _mm256_unpackhi_pd(re, im);
        auto* p = reinterpret_cast<double*>(out);
        _mm256_storeu_pd(p, _mm256_permute2f128_pd(low, high, 0x20));
        _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(low, high, 0x31));
    }
};

}  // namespace

void box_avx2(const box_t& box, std::size_t points, const double* q, std::complex<double>* out) {
    box_loop<avx2_lanes>(box, points, q, out);
}

}  // namespace potential_reference
