#pragma once

// Interference of a finite stack of N equally spaced scatterers with cumulative (paracrystalline)
// disorder: the pair m spacings apart carries the damping y^m, y = exp(-(q d sigma)^2), so
//   S = N + 2 sum_{m=1}^{N-1} (N - m) y^m cos(m q d).
// Both functions are even in q. A count of 0 makes the background NaN.
namespace ulvane::scattering::strfac {

// S at q for spacing d, count N and relative disorder sigma (the width of the spacing
// distribution in units of d); without the background, S minus polycr_bkgr at the same operands.
// For |q| < 1e-10, S is taken as N^2. With sigma = 0 it is finite at the Bragg points too
// (N^2 there).
double polycrystal(double q, double spacing, int count, double disorder, bool with_background) noexcept;

// The diffuse background 2y / (1 + y)^2 + N (1 - y) / (1 + y): 0.5 at y = 1.
double polycr_bkgr(double q, double spacing, int count, double disorder) noexcept;

}  // namespace ulvane::scattering::strfac
