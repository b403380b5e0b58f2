#include "ulvane/math/mpfit_enorm.h"

#include <cmath>
#include <limits>

#include "ulvane/math/mpfit_vector_loops.h"

namespace ulvane::math {

namespace {

// 1.5 times the smallest normal float, and the largest float.
constexpr double float_dwarf = 1.763235e-38;
constexpr double float_giant = 3.40282e+38;

// A running sum of squares scaled by its largest component: sum * max^2 is the true sum.
struct scaled_sum {
    double sum = 0.0;
    double max = 0.0;

    void add(double x) {
        if (x > max) {
            const double ratio = max / x;
            sum = 1.0 + sum * ratio * ratio;
            max = x;
        } else {
            const double ratio = x / max;
            sum += ratio * ratio;
        }
    }
};

// The published routine: three sums, of the small, middle and large components, each large and
// small one scaled by the largest of its kind.
double scaled_norm(std::size_t n, const double* v, double rdwarf, double agiant) {
    scaled_sum large, small;
    double mid = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = std::fabs(v[i]);
        if (x > rdwarf && x < agiant)
            mid += x * x;
        else if (x <= rdwarf) {
            if (x != 0.0) small.add(x);
        } else
            large.add(x);
    }
    if (large.sum != 0.0) return large.max * std::sqrt(large.sum + (mid / large.max) / large.max);
    // The published routine compares the middle sum of squares with the small maximum itself.
    if (mid != 0.0 && mid >= small.max) return std::sqrt(mid * (1.0 + (small.max / mid) * (small.max * small.sum)));
    if (mid != 0.0) return std::sqrt(small.max * (mid / small.max + small.max * small.sum));
    return small.max * std::sqrt(small.sum);
}

}  // namespace

double mpfit_enorm(std::size_t n, const double* v) { return mpfit_enorm(n, v, mpfit_sum_of_squares(n, v)); }

double mpfit_enorm(std::size_t n, const double* v, const mpfit_square_sum& plain) {
    const double rdwarf = 10.0 * std::sqrt(float_dwarf);
    const double agiant = 0.1 * std::sqrt(float_giant) / static_cast<double>(n);
    // The plain sum of squares is as good as the scaled ones where no component is large and the
    // sum is so far above the smallest normal double that a square lost to underflow is below
    // its rounding: small components then only round differently.
    const double least_sum =
        static_cast<double>(n) * (std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon());
    if (plain.largest < agiant * agiant && plain.sum >= least_sum) return std::sqrt(plain.sum);
    return scaled_norm(n, v, rdwarf, agiant);
}

}  // namespace ulvane::math
