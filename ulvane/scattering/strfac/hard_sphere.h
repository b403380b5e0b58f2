#pragma once

// Liquid-like structure factors of spheres: the value S(q) of one point, from the current values
// of the node's operands.
namespace ulvane::scattering::strfac {

// Hard spheres of the given radius R (contact distance 2R) at volume fraction eta, in the
// Percus-Yevick approximation. S is even in q; S(0) = (1 - eta)^4 / (1 + 2 eta)^2. eta = 1 divides
// by zero, and a NaN operand gives NaN.
double hard_sphere(double q, double radius, double volume_fraction) noexcept;

// Sticky hard spheres with Baxter's stickiness tau, in the Percus-Yevick closed form. eta = 0 gives
// 1 for every q, R and tau. S(0) = (1 - eta)^4 / (1 + 2 eta - mu)^2 with mu = lambda eta (1 - eta)
// and lambda the smaller root of Baxter's quadratic; a tau too small for a real root gives NaN.
double steaky_hard_sphere(double q, double radius, double volume_fraction, double stickiness) noexcept;

}  // namespace ulvane::scattering::strfac
