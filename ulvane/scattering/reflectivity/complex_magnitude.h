#pragma once

#include <cmath>
#include <complex>

namespace ulvane::scattering::reflectivity {

// |Re z| + |Im z|: the size by which the recursions choose between two forms of a term, the one
// whose terms are the smaller losing the fewer digits to cancellation. The block path's columns
// have theirs in complex_lanes.h.
inline double magnitude(std::complex<double> z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

// a where `first`, else b, part by part, so that a loop over the points keeps no branch.
inline std::complex<double> choose(bool first, std::complex<double> a, std::complex<double> b) {
    return {first ? a.real() : b.real(), first ? a.imag() : b.imag()};
}

}  // namespace ulvane::scattering::reflectivity
