#pragma once

#include <cmath>
#include <complex>

namespace ulvane::scattering::ff {

// exp(-i q·r): moves a form factor from the origin to the position r = (x, y, z).
inline std::complex<double> phase_factor(double qx, double qy, double qz, double x, double y, double z) {
    const double a = -((x * qx + y * qy) + z * qz);
    return {std::cos(a), std::sin(a)};
}

}  // namespace ulvane::scattering::ff
