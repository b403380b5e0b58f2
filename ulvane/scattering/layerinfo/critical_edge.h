#pragma once

#include <complex>

// What the recursions of the calculators do where the normal wave number kz of a layer passes
// through 0, at the layer's critical edge.
namespace ulvane::scattering::reflectivity {

// A kz of exactly 0, where k² equals a layer's potential step, stands in the recursions as 2^-200:
// the terms of the interfaces beside such a layer are 0/0 at 0 itself and continuous through it,
// so that the stand-in moves a reflectivity by about 2^-200/k relative.
inline constexpr double zero_wave_number_stand_in = 0x1p-200;

inline std::complex<double> nonzero_wave_number(std::complex<double> kz) {
    return kz == std::complex<double>(0.0) ? std::complex<double>(zero_wave_number_stand_in) : kz;
}

// Beside a layer of |kz|² below this fraction of k², the plain recursions lose up to the digits of
// k/|kz| to cancellation, and take the forms made for the edge; elsewhere they lose none to it.
inline constexpr double critical_edge_reach = 0.25;

}  // namespace ulvane::scattering::reflectivity
