#pragma once

#include <array>
#include <cmath>
#include <cstddef>

// The small functions that every form factor shares.
namespace ulvane::scattering::ff {

// sin(t)/t, exactly 1 for |t| <= 2^-52.
inline double sinc(double t) { return std::abs(t) <= 0x1p-52 ? 1.0 : std::sin(t) / t; }

// exp(-k² s² / 2): the damping of the component k by the scattering width s. Without a width it is
// 1 at every k, also where k² overflows; a component that is not finite makes every form factor's
// shape NaN already.
inline double gauss_damping(double k, double s) { return s == 0.0 ? 1.0 : std::exp(-(k * k) * (s * s) / 2); }

// The damping of all three components.
inline double gauss_damping(double qx, double qy, double qz, double swx, double swy, double swz) {
    return gauss_damping(qx, swx) * gauss_damping(qy, swy) * gauss_damping(qz, swz);
}

// n! for n = 0 ... 20, each exact in double precision.
inline constexpr std::array<double, 21> factorials = [] {
    std::array<double, 21> table{};
    table[0] = 1.0;
    for (std::size_t n = 1; n < table.size(); ++n) table[n] = table[n - 1] * static_cast<double>(n);
    return table;
}();

}  // namespace ulvane::scattering::ff
