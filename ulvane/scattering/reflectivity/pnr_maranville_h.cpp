#include "ulvane/scattering/reflectivity/pnr_maranville_h.h"

#include <cstddef>
#include <vector>

#include "ulvane/scattering/reflectivity/pnr_reflection_matrix.h"

namespace ulvane::scattering::reflectivity {

namespace {

using complex_t = std::complex<double>;
using matrix4_t = std::array<std::array<complex_t, 4>, 4>;

constexpr double sentinel = 1e300;

matrix4_t times(const matrix4_t& a, const matrix4_t& b) {
    matrix4_t c{};
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            for (int j = 0; j < 4; ++j) c[r][col] += a[r][j] * b[j][col];
    return c;
}

// One layer as the 4x4 method sees it: S1 = i kz+, S3 = i kz− (swapped with u1, u3 where |u1| > 1),
// the wave numbers of the two modes for the roughness factors (swapped with them, so that each
// factor pairs the states its matrix entries couple), σ of the interface above and the thickness.
struct layer_4x4_t {
    complex_t u1, inverse_u3, s1, s3, kz_plus, kz_minus;
    double sigma2, thickness;
};

// The matrix of the interface between l (above) and lp (below) at depth z.
matrix4_t interface_matrix(const layer_4x4_t& l, const layer_4x4_t& lp, double z) {
    const complex_t delta = 0.5 / (1.0 - lp.u1 * lp.inverse_u3);
    const complex_t dbg = delta * (1.0 - l.u1 * lp.inverse_u3), dgg = delta * (l.inverse_u3 - lp.inverse_u3);
    const complex_t dbb = delta * (l.u1 - lp.u1), dgb = delta * (1.0 - lp.u1 * l.inverse_u3);
    const auto g = [&](complex_t a, complex_t b) {
        return lp.sigma2 <= 0.0 ? complex_t(1.0) : roughness_factor_product(a, b, lp.sigma2);
    };
    const complex_t gpp = g(l.kz_plus, lp.kz_plus), gmp = g(l.kz_minus, lp.kz_plus);
    const complex_t gpm = g(l.kz_plus, lp.kz_minus), gmm = g(l.kz_minus, lp.kz_minus);
    const complex_t r11 = l.s1 / lp.s1, r31 = l.s3 / lp.s1, r13 = l.s1 / lp.s3, r33 = l.s3 / lp.s3;
    const complex_t el1 = std::exp(l.s1 * z), el3 = std::exp(l.s3 * z);
    const complex_t ep1 = std::exp(lp.s1 * z), ep3 = std::exp(lp.s3 * z);
    return {{{dbg * (1.0 + r11) * (el1 / ep1), dbg * (1.0 - r11) * gpp / (el1 * ep1), dgg * (1.0 + r31) * (el3 / ep1),
              dgg * (1.0 - r31) * gmp / (el3 * ep1)},
             {dbg * (1.0 - r11) * gpp * (el1 * ep1), dbg * (1.0 + r11) * (ep1 / el1),
              dgg * (1.0 - r31) * gmp * (el3 * ep1), dgg * (1.0 + r31) * (ep1 / el3)},
             {dbb * (1.0 + r13) * (el1 / ep3), dbb * (1.0 - r13) * gpm / (el1 * ep3), dgb * (1.0 + r33) * (el3 / ep3),
              dgb * (1.0 - r33) * gmm / (el3 * ep3)},
             {dbb * (1.0 - r13) * gpm * (el1 * ep3), dbb * (1.0 + r13) * (ep3 / el1),
              dgb * (1.0 - r33) * gmm * (el3 * ep3), dgb * (1.0 + r33) * (ep3 / el3)}}};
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
    const double a = record.m_magnetic_sld;
    if (a < spin_epsilon) return {0.0, sentinel};
    const spin_vector_t& h = this->m_field_direction;
    const spin_vector_t r = std::abs(h[0]) > 0.9 ? spin_vector_t{0.0, 1.0, 0.0} : spin_vector_t{1.0, 0.0, 0.0};
    spin_vector_t e1{};
    for (int c = 0; c < 3; ++c) e1[c] = r[c] - dot(r, h) * h[c];
    e1 = scaled(e1, 1.0 / length(e1));
    const spin_vector_t e2{h[1] * e1[2] - h[2] * e1[1], h[2] * e1[0] - h[0] * e1[2], h[0] * e1[1] - h[1] * e1[0]};
    const spin_vector_t& u = record.m_axis;
    const double bx = a * dot(u, e1), by = a * dot(u, e2), bz = a * dot(u, h);
    const complex_t num1(a + bx - bz, by), den1(a + bx + bz, -by);
    const complex_t u1 =
        std::abs(den1) < spin_epsilon * std::abs(num1) + spin_epsilon ? complex_t(sentinel) : num1 / den1;
    const complex_t num3(bx - a - bz, by), den3(bx + bz - a, -by);
    if (std::abs(den3) >= spin_epsilon * std::abs(num3) + spin_epsilon) return {u1, num3 / den3};
    return {u1, std::abs(num3) < spin_epsilon ? complex_t(-1.0) : complex_t(sentinel)};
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
    matrix4_t b = interface_matrix(slabs[0], slabs[1], 0.0);
    double z = slabs[1].thickness;
    for (std::size_t lp = 2; lp < slabs.size(); ++lp) {
        b = times(interface_matrix(slabs[lp - 1], slabs[lp], z), b);
        if (lp + 1 < slabs.size()) z += slabs[lp].thickness;
    }
    const complex_t detw = b[3][3] * b[1][1] - b[1][3] * b[3][1];
    return {(b[1][3] * b[3][0] - b[1][0] * b[3][3]) / detw, (b[1][0] * b[3][1] - b[3][0] * b[1][1]) / detw,
            (b[1][3] * b[3][2] - b[1][2] * b[3][3]) / detw, (b[1][2] * b[3][1] - b[3][2] * b[1][1]) / detw};
}

template class pnr_maranville_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
