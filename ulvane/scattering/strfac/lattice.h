#pragma once

// Structure factors of finite one- and two-dimensional lattices of N (N1 x N2) cells, at the
// wave-vector components qx (and qy) given by the caller. Each component is first held away from
// zero: |q| <= 2.220446049250313e-15 becomes 2.220446049250313e-15 with the sign of q (positive
// for -0).
namespace ulvane::scattering::strfac {

// The Laue function (sin(N q a / 2) / sin(q a / 2))^2 of N cells of period a, N^2 at the
// reciprocal-lattice points q = 2 pi k / a.
double continuous_lattice_1d(double qx, double period, int count) noexcept;

// The product of the Laue functions along the two axes: N1 cells of period a along x and N2 of
// period b along y.
double continuous_lattice_2d(double qx, double qy, double period_x, double period_y, int count_x, int count_y) noexcept;

// The reciprocal-lattice point G = (2 pi / a) floor(q a / 2 pi + 0.5) nearest to q (a
// half-integer q a / 2 pi takes the point above). The discrete-peak lattices evaluate their peak
// height and width at it.
double nearest_reciprocal_point(double q, double period) noexcept;

// A Gaussian peak at the nearest reciprocal-lattice point G of N cells: height amplitude A (taken
// at G), main-peak width w0 = 5.56 / (N a) (full width at half maximum) and the extra width W
// added in quadrature, sigma^2 = (w0^2 + W^2) / 2.354820045^2. S = A N^2 (sigma0 / sigma)
// exp(-(q - G)^2 / (2 sigma^2)): the area does not change with W.
double descrete_lattice1d(double qx, double period, int count, double amplitude, double width) noexcept;

// The product of two such peaks, at (Gx, Gy), with one height A and the extra widths Wx, Wy.
double descrete_lattice2d(double qx, double qy, double period_x, double period_y, int count_x, int count_y,
                          double amplitude, double width_x, double width_y) noexcept;

}  // namespace ulvane::scattering::strfac
