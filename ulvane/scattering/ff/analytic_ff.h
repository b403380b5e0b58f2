#pragma once

#include <cstddef>

// The closed-form form factors of homogeneous solids centred on the origin, damped by
// Gaussian factors of their scattering widths. Their imaginary parts are 0, so they return
// the real part. Sizes enter unchecked: a negative box width gives a negative amplitude,
// and NaN or infinite inputs give the IEEE result.
namespace ulvane::scattering::ff {

// The box of edges wx, wy, wz along the axes: wx wy wz · Π sinc(qk wk / 2) · G(qk, swk).
double box_ff(double qx, double qy, double qz, double wx, double wy, double wz, double swx, double swy, double swz);

// The sphere: V · 3 (sin x − x cos x) / x³ · G(|q|, sw), x = |q| radius, V = 4π/3 radius³.
double sphere_ff(double qx, double qy, double qz, double radius, double sw);

// The cylinder with axis z: 2π radius² height · J1(x)/x · sinc(qz height / 2) · G(q∥, swp) ·
// G(qz, swz), x = q∥ radius, q∥ = |(qx, qy)|.
double cylinder_ff(double qx, double qy, double qz, double radius, double height, double swp, double swz);

// The same at n points, the components in columns; out[k] within a few units in the last place of
// the value at point k, whatever k and n are.
void box_ff_block(std::size_t n, const double* qx, const double* qy, const double* qz, double wx, double wy, double wz,
                  double swx, double swy, double swz, double* out);
void sphere_ff_block(std::size_t n, const double* qx, const double* qy, const double* qz, double radius, double sw,
                     double* out);
void cylinder_ff_block(std::size_t n, const double* qx, const double* qy, const double* qz, double radius,
                       double height, double swp, double swz, double* out);

}  // namespace ulvane::scattering::ff
