#include "ulvane/scattering/material/abc_unitcell_h.h"

#include <cmath>
#include <cstdint>

namespace ulvane::scattering::material {

namespace {

constexpr double two_pi = 6.283185307179586;

// The six values of a cell with the cosines and sines of its angles.
struct cell_values {
    double ca, cb, cg, sa, sb, sg, a, b, c;
};

cell_values read_cell(const abc_unitcell_i& cell) {
    const double alpha = cell.get_alpha();
    const double beta = cell.get_beta();
    const double gamma = cell.get_gamma();
    const double a = cell.get_a();
    const double b = cell.get_b();
    const double c = cell.get_c();
    return {
        std::cos(alpha), std::cos(beta), std::cos(gamma), std::sin(alpha), std::sin(beta), std::sin(gamma), a, b, c};
}

// 1 − cos²α − cos²β − cos²γ + 2 cos α cos β cos γ: the squared volume of the cell of unit edges.
double unit_volume_squared(const cell_values& v) {
    return 1.0 - v.ca * v.ca - v.cb * v.cb - v.cg * v.cg + 2.0 * v.ca * v.cb * v.cg;
}

// c⃗ = c·(o, cos α, l) in the frame, with l = W / sin γ and o = (cos β − cos α cos γ) / sin γ,
// where W is the root of the unit volume's square taken without its sign.
struct c_direction {
    double l, o;
};

c_direction c_direction_of(const cell_values& v) {
    return {std::sqrt(std::abs(unit_volume_squared(v))) / v.sg, (v.cb - v.ca * v.cg) / v.sg};
}

// The product of two indices, exact: 32-bit indices can overflow a 32-bit product.
double index_product(int m, int n) { return static_cast<double>(static_cast<std::int64_t>(m) * n); }

}  // namespace

template <class P>
double abc_unitcell_h<P>::get_volume() const {
    const cell_values v = read_cell(*this);
    return v.c * (v.a * v.b) * std::sqrt(unit_volume_squared(v));
}

template <class P>
void abc_unitcell_h<P>::to_cartesian(float x, float y, float z, double* X, double* Y, double* Z) const {
    const cell_values v = read_cell(*this);
    const c_direction d = c_direction_of(v);
    const double fx = x;
    const double fy = y;
    const double fz = z;
    *X = v.a * v.sg * fx + v.c * d.o * fz;
    *Y = v.a * v.cg * fx + v.b * fy + v.c * v.ca * fz;
    *Z = v.c * d.l * fz;
}

template <class P>
void abc_unitcell_h<P>::get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const {
    const cell_values v = read_cell(*this);
    const c_direction d = c_direction_of(v);
    // 2π over the frame's cell volume a·b·c·l·sin γ.
    const double f = two_pi / (v.a * v.b * v.c * d.l * v.sg);
    const double fh = h;
    const double fk = k;
    const double fl = l;
    // a* = f·(b c l, 0, −b c o), b* = f·(−a c l cos γ, a c l sin γ, a c (o cos γ − sin γ cos α)),
    // c* = f·(0, 0, a b sin γ).
    *gx = fh * f * (v.b * v.c * d.l) + fk * f * (-v.a * v.c * d.l * v.cg);
    *gy = fk * f * (v.a * v.c * d.l * v.sg);
    *gz = fh * f * (-v.b * v.c * d.o) + fk * f * (v.a * v.c * (d.o * v.cg - v.sg * v.ca)) + fl * f * (v.a * v.b * v.sg);
}

template <class P>
double abc_unitcell_h<P>::get_reciprocal_length(int h, int k, int l) const {
    const cell_values v = read_cell(*this);
    const double volume = v.a * v.b * v.c * std::sqrt(unit_volume_squared(v));
    // The reciprocal lengths without 2π, and the cosines of the reciprocal angles (NaN when a
    // cosine leaves [−1, 1]).
    const double as = v.b * v.c * v.sa / volume;
    const double bs = v.c * v.a * v.sb / volume;
    const double cs = v.a * v.b * v.sg / volume;
    const double cos_alpha_s = std::cos(std::acos((v.cb * v.cg - v.ca) / (v.sb * v.sg)));
    const double cos_beta_s = std::cos(std::acos((v.cg * v.ca - v.cb) / (v.sg * v.sa)));
    const double cos_gamma_s = std::cos(std::acos((v.ca * v.cb - v.cg) / (v.sa * v.sb)));
    const double q = index_product(h, h) * as * as + index_product(k, k) * bs * bs + index_product(l, l) * cs * cs +
                     2.0 * index_product(h, k) * as * bs * cos_gamma_s +
                     2.0 * index_product(k, l) * bs * cs * cos_alpha_s +
                     2.0 * index_product(l, h) * cs * as * cos_beta_s;
    return two_pi / (1.0 / std::sqrt(q));
}

template class abc_unitcell_h<core::parameter_t>;
template class abc_unitcell_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::material
