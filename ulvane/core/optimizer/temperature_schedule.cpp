#include "ulvane/core/optimizer/temperature_schedule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ulvane::core::optimizer {

namespace {

double adaptive_factor(double b, std::uint64_t accepted, std::uint64_t rejected) {
    if (accepted + rejected == 0) return b;
    const double ratio =
        static_cast<double>(accepted) / (static_cast<double>(accepted) + static_cast<double>(rejected));
    if (ratio > 0.5) return 0.95 * b;
    if (ratio < 0.2) return std::min(1.05 * b, 0.999);
    return b;
}

// Whether T0 f f ... (each product rounded, f >= 0) stays above Tmin. Products by a factor above
// 1/2 stop falling among the subnormals, where a product rounds back to its operand: they never
// reach 0. Any Tmin above 0 is taken as reached.
bool products_stay_above(double T0, double f, double Tmin) {
    if (f >= 1.0 || std::isinf(T0)) return f > 0.0 && T0 > Tmin;
    return f > 0.5 ? Tmin <= 0.0 : Tmin < 0.0;
}

// The adaptive schedule multiplies the temperature by 0.95 b, b or min(1.05 b, 0.999) as the
// acceptance ratio decides (always b without moves). With positive factors the smallest gives the
// lowest temperatures; with negative ones the signs alternate, the first level gives the lowest
// unless a factor beyond -1 lets the magnitudes grow without bound.
bool adaptive_stays_above(double T0, double b, double Tmin, bool moves) {
    if (b >= 0.0) return products_stay_above(T0, moves ? std::min(0.95 * b, 0.999) : b, Tmin);
    const double steepest = moves ? 1.05 * b : b;
    return steepest >= -1.0 && T0 * steepest > Tmin;
}

// The lowest of b^k over k >= 1 as T0 b^k reaches it: pow underflows to 0 for |b| < 1 long before
// any count a level limit reads as; odd powers below -1 grow to -inf. NaN gives -inf, for a run
// that ends.
double lowest_power(double b) {
    if (b >= 1.0) return 1.0;
    if (b >= 0.0) return 0.0;
    return b >= -1.0 ? b : -std::numeric_limits<double>::infinity();
}

}  // namespace

bool temperature_stays_above(const std::string& schedule, double T0, double b, double Tmin, std::uint64_t kmax,
                             bool moves) {
    if (!(T0 > Tmin)) return false;
    // Linear falls by (T0 - Tmin) / kmax a level and arrives only at level kmax; logarithmic is
    // lowest at the last level.
    if (schedule == "linear") return next_temperature(schedule, T0, b, 1, kmax, Tmin, 0, 0, T0) > Tmin;
    if (schedule == "logarithmic") return next_temperature(schedule, T0, b, kmax, kmax, Tmin, 0, 0, T0) > Tmin;
    if (schedule == "adaptive") return adaptive_stays_above(T0, b, Tmin, moves);
    return T0 * lowest_power(b) > Tmin;
}

double next_temperature(const std::string& schedule, double T0, double b, std::uint64_t k, std::uint64_t kmax,
                        double Tmin, std::uint64_t accepted, std::uint64_t rejected, double current) {
    const double level = static_cast<double>(k);
    if (schedule == "linear") return T0 - (level / static_cast<double>(kmax)) * (T0 - Tmin);
    if (schedule == "logarithmic") return T0 / std::log(level + 2.0);
    if (schedule == "adaptive") return current * adaptive_factor(b, accepted, rejected);
    return T0 * std::pow(b, level);
}

}  // namespace ulvane::core::optimizer
