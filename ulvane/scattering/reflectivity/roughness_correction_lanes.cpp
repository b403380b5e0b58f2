#include "ulvane/scattering/reflectivity/roughness_correction_lanes.h"

#include <algorithm>
#include <array>

namespace ulvane::scattering::reflectivity {

namespace {

using lanes::cplx;
using vector4 = std::array<cplx, 4>;

// The nonzero elements of the interface map P (its rows 0 to 3 hold 1, 2, 2 and 4 of them).
struct interface_map_t {
    cplx p00, p10, p11, p20, p22, p30, p31, p32, p33;
};

// P·v, each sum in the order of the point path's dense product.
[[gnu::always_inline]] inline vector4 map(const interface_map_t& p, const vector4& v) {
    return {v[0] * p.p00, v[0] * p.p10 + v[1] * p.p11, v[0] * p.p20 + v[2] * p.p22,
            v[0] * p.p30 + v[1] * p.p31 + v[2] * p.p32 + v[3] * p.p33};
}

// Z = P·D·Pᵀ for the interface term D with the rows (a b c f), (b g h c), (c h g b), (f c b a),
// symmetric about both diagonals: row r of Z is P applied to row r of P·D, whose columns are P
// applied to the rows of D.
[[gnu::always_inline]] inline std::array<vector4, 4> interface_covariance(const interface_map_t& p, cplx a, cplx b,
                                                                          cplx c, cplx f, cplx g, cplx h) {
    const vector4 c0 = map(p, {a, b, c, f}), c1 = map(p, {b, g, h, c}), c2 = map(p, {c, h, g, b}),
                  c3 = map(p, {f, c, b, a});
    return {map(p, {c0[0], c1[0], c2[0], c3[0]}), map(p, {c0[1], c1[1], c2[1], c3[1]}),
            map(p, {c0[2], c1[2], c2[2], c3[2]}), map(p, {c0[3], c1[3], c2[3], c3[3]})};
}

}  // namespace

// Scratch columns: 0 to 9 Δ and the four elements of G, 10 to 23 the exponentials.
void roughness_correction_lanes::start(std::size_t n) {
    m_n = n;
    lanes::complex_column* const columns[] = {&m_delta, &m_g01, &m_g03, &m_g11, &m_g13};
    for (std::size_t c = 0; c < std::size(columns); ++c) {
        *columns[c] = m_lanes.complex(2 * c);
        std::fill_n(columns[c]->re, n, 0.0);
        std::fill_n(columns[c]->im, n, 0.0);
    }
    m_exponentials = m_lanes.run(10, 7, n);
}

// D(r, c) = b_r b_c (exp(−(a_r − a_c)²σ²/2) − exp(−(a_r² + a_c²)σ²/2)) with a = (d, s, −s, −d),
// d = k1 − k2, s = k1 + k2: the differences a_r − a_c are ±(d − s), ±(d + s), ±2d, ±2s or 0 and
// the squares a_r² are d² or s², so seven exponentials give all sixteen elements, each formed
// from its argument as the point path forms it.
void roughness_correction_lanes::add_interface(const stack_matrix_lanes& s, double sigma) {
    const std::size_t n = m_n;
    const double sigma2 = sigma * sigma;
    if (!(sigma2 > smallest_correction_sigma2)) {
        step<false>(s);
        return;
    }
    const lanes::column_run& x = m_exponentials;
    const auto exponent = [sigma2](cplx difference) { return -difference * difference * sigma2 * 0.5; };
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        const cplx d = s.kz_above()[i] - s.kz()[i], sum = s.kz_above()[i] + s.kz()[i];
        const cplx dd = d * d, ss = sum * sum;
        x.part(0).set(i, exponent(d - sum));
        x.part(1).set(i, exponent(d + sum));
        x.part(2).set(i, exponent(d + d));
        x.part(3).set(i, exponent(sum + sum));
        x.part(4).set(i, -(dd + dd) * sigma2 * 0.5);
        x.part(5).set(i, -(dd + ss) * sigma2 * 0.5);
        x.part(6).set(i, -(ss + ss) * sigma2 * 0.5);
    }
    lanes::exp_in_place(7 * n, x.all);
    step<true>(s);
}

// At every point: Δ from the G of the records above, then G
// carried through the layer (W2·G·W2ᵀ) and, for a rough interface, its own term Z = P·D·Pᵀ added
// as W1·Z·W1ᵀ. Only the rows and columns of W1 and W2 that reach the four elements are formed.
template <bool Rough>
void roughness_correction_lanes::step(const stack_matrix_lanes& s) {
    const std::size_t n = m_n;
    const lanes::column_run& x = m_exponentials;
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        const cplx l00 = s.l00[i], l10 = s.l10[i], l11 = s.l11[i];
        const cplx s11 = s.s11[i], s12 = s.s12[i], s22 = s.s22[i];
        const cplx xi = s.x()[i], x2 = xi * xi;
        const cplx g01 = m_g01[i], g03 = m_g03[i], g11 = m_g11[i], g13 = m_g13[i];
        cplx delta = s11 * l10 * l10 * l10 * s22 * x2 * xi * g11;
        std::array<vector4, 4> z{};
        if constexpr (Rough) {
            const cplx t = s.t()[i], e = s.e[i], m = s.m[i];
            const interface_map_t p{-t * l00,          -t * s.l01[i], -t * e * e, -t * l10, t,
                                    e * t * t * m * m, -l10 * e,      -l10 * e,   e};
            const cplx s0 = s.bare_p()[i], m0 = s.bare_m()[i], ss = s0 * s0, sm = s0 * m0, mm = m0 * m0;
            z = interface_covariance(p, ss * (1.0 - x.part(4)[i]), sm * (x.part(0)[i] - x.part(5)[i]),
                                     sm * (x.part(1)[i] - x.part(5)[i]), ss * (x.part(2)[i] - x.part(4)[i]),
                                     mm * (1.0 - x.part(6)[i]), mm * (x.part(3)[i] - x.part(6)[i]));
            delta = delta + s11 * s12 * s22 * x2 * xi * z[2][2];
        }
        delta = delta + l10 * l10 * s22 * x2 * g01 + l10 * xi * g03 + s11 * l10 * l10 * x2 * g13;
        m_delta.set(i, m_delta[i] + delta);
        // W2's rows 0, 1 and 3.
        const cplx w2_00 = l00 * xi, w2_01 = s11 * l10 * l00 * xi * xi, w2_11 = l11 * l00 * xi * xi,
                   w2_31 = l11 * l10 * s22 * xi * xi, w2_33 = l11 * xi;
        const cplx k01 = w2_00 * g01 + w2_01 * g11, k03 = w2_00 * g03 + w2_01 * g13, k11 = w2_11 * g11,
                   k13 = w2_11 * g13;
        cplx new01 = k01 * w2_11, new03 = k01 * w2_31 + k03 * w2_33, new11 = k11 * w2_11,
             new13 = k11 * w2_31 + k13 * w2_33;
        if constexpr (Rough) {
            // W1's rows 0, 1 and 3; W1(1, 1) = 1.
            const cplx w1_00 = xi * s11, w1_02 = s11 * l00 * xi * xi * s12, w1_10 = l11 * xi * s12,
                       w1_12 = l11 * l00 * xi * xi * s12 * s12, w1_13 = l00 * xi * s12,
                       w1_32 = l11 * s12 * s22 * xi * xi, w1_33 = xi * s22;
            const auto m0 = [&](std::size_t q) { return w1_00 * z[0][q] + w1_02 * z[2][q]; };
            const auto m1 = [&](std::size_t q) {
                return w1_10 * z[0][q] + z[1][q] + w1_12 * z[2][q] + w1_13 * z[3][q];
            };
            new01 = m0(0) * w1_10 + m0(1) + m0(2) * w1_12 + m0(3) * w1_13 + new01;
            new03 = m0(2) * w1_32 + m0(3) * w1_33 + new03;
            new11 = m1(0) * w1_10 + m1(1) + m1(2) * w1_12 + m1(3) * w1_13 + new11;
            new13 = m1(2) * w1_32 + m1(3) * w1_33 + new13;
        }
        m_g01.set(i, new01);
        m_g03.set(i, new03);
        m_g11.set(i, new11);
        m_g13.set(i, new13);
    }
}

}  // namespace ulvane::scattering::reflectivity
