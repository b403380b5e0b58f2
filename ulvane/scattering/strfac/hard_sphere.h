#pragma once

// Liquid-like structure factors of spheres, functions of x = 2 R q that are even in q. eta = 1
// divides by zero, and a NaN operand gives NaN unless the sticky spheres have eta = 0.
namespace ulvane::scattering::strfac {

// Hard spheres of the given radius R (contact distance 2R) at volume fraction eta, in the
// Percus-Yevick approximation. S(0) = (1 - eta)^4 / (1 + 2 eta)^2.
double hard_sphere(double q, double radius, double volume_fraction) noexcept;

// Sticky hard spheres with Baxter's stickiness tau, in the Percus-Yevick closed form. eta = 0 gives
// 1 whatever q, R and tau are. S(0) = (1 - eta)^4 / (1 + 2 eta - mu)^2 with mu = lambda eta (1 - eta)
// and lambda the smaller root of Baxter's quadratic; a tau too small for a real root gives NaN.
double steaky_hard_sphere(double q, double radius, double volume_fraction, double stickiness) noexcept;

}  // namespace ulvane::scattering::strfac
