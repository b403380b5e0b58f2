#include "ulvane/scattering/reflectivity/pnr_maranville_h.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "ulvane/scattering/reflectivity/pnr_reflection_matrix.h"

namespace ulvane::scattering::reflectivity {

namespace {

using complex_t = std::complex<double>;
using matrix4_t = std::array<std::array<complex_t, 4>, 4>;

constexpr double sentinel = 1e300;

// 1 + x for the component x of a unit vector whose other two have the squared length `across`:
// as across/(1 − x) where x is near −1, so that it keeps its digits where it is small.
double one_plus(double x, double across) { return x < 0.0 ? across / (1.0 - x) : 1.0 + x; }

// ((p − uz) + i uy)/((p + uz) − i uy), the form of both spin-rotation coefficients for the direction
// (ux, uy, uz) of M in the field frame: p = 1 + ux for u1, ux − 1 for u3. Where the denominator
// vanishes to rounding the ratio diverges and the sentinel stands for it, unless the numerator
// vanishes with it (M along −e1 for u1, +e1 for u3): there its limit from every side is −1.
complex_t rotation_ratio(double p, double uy, double uz) {
    const complex_t num(p - uz, uy), den(p + uz, -uy);
    if (std::abs(den) >= spin_epsilon * (std::abs(num) + 1.0)) return num / den;
    return std::abs(num) < spin_epsilon ? complex_t(-1.0) : complex_t(sentinel);
}

// One layer as the 4x4 method sees it: S1 = i kz+, S3 = i kz− (swapped with u1, u3 where |u1| > 1),
// the wave numbers of the two modes for the roughness factors (swapped with them, so that each
// factor pairs the states its matrix entries couple), σ of the interface above and the thickness.
struct layer_4x4_t {
    complex_t u1, inverse_u3, s1, s3, kz_plus, kz_minus;
    double sigma2, thickness;
};

// The matrix of the interface between l (above) and lp (below), its columns the modes of l
// (e^{S1 z}, e^{−S1 z}, e^{S3 z}, e^{−S3 z}) and its rows those of lp, at the interface's own
// depth. At depth Z the method's interface matrix is this one with column c multiplied by l's mode
// c at Z and row r divided by lp's mode r at Z.
matrix4_t interface_matrix(const layer_4x4_t& l, const layer_4x4_t& lp) {
    const complex_t delta = 0.5 / (1.0 - lp.u1 * lp.inverse_u3);
    const complex_t dbg = delta * (1.0 - l.u1 * lp.inverse_u3), dgg = delta * (l.inverse_u3 - lp.inverse_u3);
    const complex_t dbb = delta * (l.u1 - lp.u1), dgb = delta * (1.0 - lp.u1 * l.inverse_u3);
    const auto g = [&](complex_t a, complex_t b) {
        return lp.sigma2 <= 0.0 ? complex_t(1.0) : roughness_factor_product(a, b, lp.sigma2);
    };
    const complex_t gpp = g(l.kz_plus, lp.kz_plus), gmp = g(l.kz_minus, lp.kz_plus);
    const complex_t gpm = g(l.kz_plus, lp.kz_minus), gmm = g(l.kz_minus, lp.kz_minus);
    const complex_t r11 = l.s1 / lp.s1, r31 = l.s3 / lp.s1, r13 = l.s1 / lp.s3, r33 = l.s3 / lp.s3;
    return {{{dbg * (1.0 + r11), dbg * (1.0 - r11) * gpp, dgg * (1.0 + r31), dgg * (1.0 - r31) * gmp},
             {dbg * (1.0 - r11) * gpp, dbg * (1.0 + r11), dgg * (1.0 - r31) * gmp, dgg * (1.0 + r31)},
             {dbb * (1.0 + r13), dbb * (1.0 - r13) * gpm, dgb * (1.0 + r33), dgb * (1.0 - r33) * gmm},
             {dbb * (1.0 - r13) * gpm, dbb * (1.0 + r13), dgb * (1.0 - r33) * gmm, dgb * (1.0 + r33)}}};
}

// Two rows of a 4x4 matrix. The reflection amplitudes are ratios of 2x2 minors of rows 2 and 4 of
// the product of the interface matrices, which any invertible combination of the two rows, and a
// common factor of every entry, leaves unchanged.
using rows_t = std::array<std::array<complex_t, 4>, 2>;

rows_t times(const rows_t& rows, const matrix4_t& m) {
    rows_t product{};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            for (int j = 0; j < 4; ++j) product[r][c] += rows[r][j] * m[j][c];
    return product;
}

double norm2(const std::array<complex_t, 4>& row) {
    double sum = 0.0;
    for (const complex_t& x : row) sum += std::norm(x);
    return sum;
}

// Gram-Schmidt: the second row made orthogonal to the first, both of unit length, so that
// neither overflows nor turns parallel to the other where one mode grows through the stack.
void orthonormalise(rows_t& rows) {
    const double first = std::sqrt(norm2(rows[0]));
    for (complex_t& x : rows[0]) x /= first;
    complex_t overlap{};
    for (int c = 0; c < 4; ++c) overlap += std::conj(rows[0][c]) * rows[1][c];
    for (int c = 0; c < 4; ++c) rows[1][c] -= overlap * rows[0][c];
    const double second = std::sqrt(norm2(rows[1]));
    for (complex_t& x : rows[1]) x /= second;
}

// The rows times the propagation through a layer, diag(e^{S1 d}, e^{−S1 d}, e^{S3 d}, e^{−S3 d}),
// divided by its largest modulus: no factor exceeds 1.
void propagate(rows_t& rows, const layer_4x4_t& layer) {
    const double d = layer.thickness;
    const std::array<complex_t, 4> exponents{layer.s1 * d, -layer.s1 * d, layer.s3 * d, -layer.s3 * d};
    double largest = exponents[0].real();
    for (const complex_t& e : exponents) largest = std::max(largest, e.real());
    for (int c = 0; c < 4; ++c) {
        const complex_t factor = std::exp(exponents[c] - largest);
        for (auto& row : rows) row[c] *= factor;
    }
}

}  // namespace

template <class F>
double pnr_maranville_h<F>::evaluate() {
    const auto p = this->begin_evaluation("pnr_maranville: external magnetic field must be non-zero");
    const double wp = (1.0 + p.p2) / 2.0, wm = (1.0 - p.p2) / 2.0;
    return (1.0 + p.p1) / 2.0 * channel_reflectivity_4x4(p.k, 1, wp, wm) +
           (1.0 - p.p1) / 2.0 * channel_reflectivity_4x4(p.k, -1, wp, wm);
}

template <class F>
double pnr_maranville_h<F>::channel_reflectivity_4x4(double k, int s, double wp, double wm) {
    this->setup_channel(s);
    std::vector<magnetic_layerinfo_t>& layers = this->m_layers;
    magnetic_layerinfo_t& top = layers.front();
    top.update_top_wave_vectors(k);
    for (std::size_t j = layers.size(); j-- > 1;) layers[j].update_wave_vectors(k, top);
    const amplitudes_t y = reflection_amplitudes_4x4();
    const auto flux = [k](complex_t kz) { return kz.real() <= 0.0 ? 0.0 : kz.real() / k; };
    const complex_t up = s > 0 ? y[0] : y[2], down = s > 0 ? y[1] : y[3];
    return wp * flux(top.m_kz[0]) * std::norm(up) + wm * flux(top.m_kz[1]) * std::norm(down);
}

template <class F>
std::pair<std::complex<double>, std::complex<double>> pnr_maranville_h<F>::spin_rotation(
    const magnetic_layerinfo_t& record) const {
    const spin_vector_t& u = record.m_axis;
    // The records give no axis to an |M| below 2^-52: such a layer rotates nothing.
    if (u == spin_vector_t{}) return {0.0, sentinel};
    const spin_vector_t& h = this->m_field_direction;
    const spin_vector_t r = std::abs(h[0]) > 0.9 ? spin_vector_t{0.0, 1.0, 0.0} : spin_vector_t{1.0, 0.0, 0.0};
    spin_vector_t e1{};
    for (int c = 0; c < 3; ++c) e1[c] = r[c] - dot(r, h) * h[c];
    e1 = scaled(e1, 1.0 / length(e1));
    const spin_vector_t e2{h[1] * e1[2] - h[2] * e1[1], h[2] * e1[0] - h[0] * e1[2], h[0] * e1[1] - h[1] * e1[0]};
    // The coefficients are those of the direction of M alone: its components in the frame, so that
    // neither the length unit nor the size of M enters.
    const double ux = dot(u, e1), uy = dot(u, e2), uz = dot(u, h);
    const double across = uy * uy + uz * uz;
    return {rotation_ratio(one_plus(ux, across), uy, uz), rotation_ratio(-one_plus(-ux, across), uy, uz)};
}

template <class F>
typename pnr_maranville_h<F>::amplitudes_t pnr_maranville_h<F>::reflection_amplitudes_4x4() const {
    const std::vector<magnetic_layerinfo_t>& layers = this->m_layers;
    const complex_t i(0.0, 1.0);
    std::vector<layer_4x4_t> slabs;
    slabs.reserve(layers.size());
    for (std::size_t j = 0; j < layers.size(); ++j) {
        const magnetic_layerinfo_t& record = layers[j];
        layer_4x4_t slab{0.0,
                         0.0,
                         i * record.m_kz[0],
                         i * record.m_kz[1],
                         record.m_kz[0],
                         record.m_kz[1],
                         record.m_sigma * record.m_sigma,
                         record.m_thickness};
        // The top medium's spin states are those along the field; its own magnetic vector does not enter.
        if (j > 0) {
            auto [u1, u3] = spin_rotation(record);
            if (std::abs(u1) > 1.0) {
                std::swap(u1, u3);
                std::swap(slab.s1, slab.s3);
                std::swap(slab.kz_plus, slab.kz_minus);
            }
            slab.u1 = u1;
            slab.inverse_u3 = 1.0 / u3;
        }
        slabs.push_back(slab);
    }
    // From the substrate up: rows 2 and 4 of the last interface matrix, then for each layer above
    // its propagation and the interface above it. The depths of the interfaces drop out: they scale
    // the rows of the substrate's modes, which the amplitudes do not see.
    const std::size_t last = slabs.size() - 1;
    const matrix4_t bottom = interface_matrix(slabs[last - 1], slabs[last]);
    rows_t b{bottom[1], bottom[3]};
    for (std::size_t j = last - 1; j > 0; --j) {
        propagate(b, slabs[j]);
        orthonormalise(b);
        b = times(b, interface_matrix(slabs[j - 1], slabs[j]));
        orthonormalise(b);
    }
    // Entries (2, c) and (4, c) of the product, with c counted from 1 as in the method.
    const auto b2 = [&](int c) { return b[0][c - 1]; };
    const auto b4 = [&](int c) { return b[1][c - 1]; };
    const complex_t detw = b4(4) * b2(2) - b2(4) * b4(2);
    return {(b2(4) * b4(1) - b2(1) * b4(4)) / detw, (b2(1) * b4(2) - b4(1) * b2(2)) / detw,
            (b2(4) * b4(3) - b2(3) * b4(4)) / detw, (b2(3) * b4(2) - b4(3) * b2(2)) / detw};
}

template class pnr_maranville_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
