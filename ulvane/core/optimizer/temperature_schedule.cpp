#include "ulvane/core/optimizer/temperature_schedule.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

double next_temperature(const std::string& schedule, double T0, double b, std::uint64_t k, std::uint64_t kmax,
                        double Tmin, std::uint64_t accepted, std::uint64_t rejected, double current) {
    const double level = static_cast<double>(k);
    if (schedule == "linear") return T0 - (level / static_cast<double>(kmax)) * (T0 - Tmin);
    if (schedule == "logarithmic") return T0 / std::log(level + 2.0);
    if (schedule == "adaptive") return current * adaptive_factor(b, accepted, rejected);
    return T0 * std::pow(b, level);
}

}  // namespace ulvane::core::optimizer
