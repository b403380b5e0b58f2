#pragma once

#include <cmath>

namespace ulvane::scattering::strfac {

// t minus the nearest multiple 2 pi k, in [-pi, pi], with its relative precision kept next to a
// multiple, where lattice sums peak: 2 pi is taken in two parts, the fused multiply-subtract with
// the leading part is exact, and what is left is off by at most 1e-32 |t|.
inline double reduced_phase(double t) noexcept {
    constexpr double two_pi_high = 6.283185307179586;
    constexpr double two_pi_low = 2.4492935982947064e-16;
    const double k = std::nearbyint(t / two_pi_high);
    return std::fma(-k, two_pi_high, t) - k * two_pi_low;
}

}  // namespace ulvane::scattering::strfac
