#include "ulvane/scattering/reflectivity/specrefl_matrix_lr_h.h"

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <vector>

#include "ulvane/scattering/reflectivity/stack_matrix.h"

namespace ulvane::scattering::reflectivity {

namespace {

using cplx = std::complex<double>;

// A 4x4 complex matrix of one evaluation, row-major, zero as made.
struct matrix4_t {
    std::array<cplx, 16> a{};

    cplx& operator()(std::size_t row, std::size_t col) { return a[row * 4 + col]; }
    const cplx& operator()(std::size_t row, std::size_t col) const { return a[row * 4 + col]; }
};

matrix4_t operator*(const matrix4_t& x, const matrix4_t& y) {
    matrix4_t product;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) {
            cplx sum{};
            for (std::size_t q = 0; q < 4; ++q) sum += x(r, q) * y(q, c);
            product(r, c) = sum;
        }
    return product;
}

matrix4_t operator+(const matrix4_t& x, const matrix4_t& y) {
    matrix4_t sum;
    for (std::size_t i = 0; i < 16; ++i) sum.a[i] = x.a[i] + y.a[i];
    return sum;
}

// x · y · xᵀ, the transpose without conjugation.
matrix4_t sandwich(const matrix4_t& x, const matrix4_t& y) {
    matrix4_t transposed;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) transposed(r, c) = x(c, r);
    return x * y * transposed;
}

// The second-order roughness term of the interface above `layer` (k1 the kz above it), zero for
// σ² at or below 2^-52: b_r b_c exp(−(a_r² + a_c²)σ²/2) (exp(a_r a_c σ²) − 1), taken as the
// difference exp(−(a_r − a_c)²σ²/2) − exp(−(a_r² + a_c²)σ²/2), whose terms stay finite where the
// product's factors would underflow and overflow (0 · ∞ once Q²σ² passes 709).
matrix4_t interface_roughness(cplx k1, const layerinfo_matrix_t& layer) {
    matrix4_t d;
    const double sigma2 = layer.m_sigma * layer.m_sigma;
    if (!(sigma2 > smallest_correction_sigma2)) return d;
    const cplx k2 = layer.m_kz;
    const std::array<cplx, 4> a{k1 - k2, k1 + k2, -(k1 + k2), -(k1 - k2)};
    const cplx s0 = (k1 + k2) / (2.0 * k1), m0 = (k1 - k2) / (2.0 * k1);
    const std::array<cplx, 4> b{s0, m0, m0, s0};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            d(r, c) = b[r] * b[c] *
                      (std::exp(-(a[r] - a[c]) * (a[r] - a[c]) * sigma2 / 2.0) -
                       std::exp(-(a[r] * a[r] + a[c] * a[c]) * sigma2 / 2.0));
    return d;
}

// The map of the interface term D into the amplitudes of the layer's matrix L.
matrix4_t interface_map(const layerinfo_matrix_t& layer) {
    const math::matrix2_t& l = layer.m_matrix;
    const cplx e = layer.m_phase, m = layer.m_refraction_minus, t = 1.0 / layer.m_refraction_plus;
    matrix4_t p;
    p(0, 0) = -t * l.a00();
    p(1, 0) = -t * l.a01();
    p(1, 1) = -t * e * e;
    p(2, 0) = -t * l.a10();
    p(2, 2) = t;
    p(3, 0) = e * t * t * m * m;
    p(3, 1) = -l.a10() * e;
    p(3, 2) = -l.a10() * e;
    p(3, 3) = e;
    return p;
}

// The blocks of Ω(r, c) = expm1(a_r a_c σ²), a = (d, s, −s, −d), d = k1 − k2, s = k1 + k2, on the
// vectors e0 ± e3 and e1 ± e2 (a → −a reverses the indices, which Ω keeps), each taken on the
// difference (1, −1) and the sum (1, 1) of its pair: C(x) = 4 sinh²(x/2) (even block) and
// S(x) = 2 sinh x (odd block) at X = σ²d², W = σ²ds, Y = σ²s², combined by the identities of sinh
// and cosh into α = σ²k1k2, β = σ²k1², γ = σ²k2². Where k1 or k2 nears 0 each element vanishes as
// fast as its value, so that none is a difference of terms of order 1.
struct edge_blocks_t {
    // Even block (c) and odd block (s) on difference·difference, difference·sum and sum·sum.
    cplx cpp, cpm, cmm, spp, spm, smm;
};

edge_blocks_t edge_blocks(cplx k1, cplx k2, double sigma2) {
    const cplx alpha = sigma2 * k1 * k2, beta = sigma2 * k1 * k1, gamma = sigma2 * k2 * k2;
    const cplx sa = std::sinh(alpha), sa2 = sa * sa, s2a = std::sinh(2.0 * alpha);
    const cplx sbg = std::sinh(beta + gamma), cbg = std::cosh(beta + gamma);
    const auto c_of = [](cplx x) {
        const cplx h = std::sinh(x / 2.0);
        return 4.0 * h * h;
    };
    return {8.0 * (sa2 * cbg + std::sinh(beta) * std::sinh(gamma)),
            -4.0 * s2a * sbg,
            c_of(beta - 2.0 * alpha + gamma) + 2.0 * c_of(beta - gamma) + c_of(beta + 2.0 * alpha + gamma),
            8.0 * (sa2 * sbg + std::cosh(beta) * std::sinh(gamma)),
            -4.0 * s2a * cbg,
            8.0 * (sa2 * sbg + std::sinh(beta) * std::cosh(gamma))};
}

// Z = P·D·Pᵀ of the interface above `layer` beside a critical edge, where D grows like 1/k1² and
// P's last row like 1/k1, and the plain product loses the digits of (k/kz)² to their cancellation.
// D = diag(p, m, m, p)·Ω·diag(p, m, m, p), so Z = Q·Ω·Qᵀ with Q = P·diag(p, m, m, p), whose rows are
// −l00 e0, e² r (e0 − e1), r (e2 − e0) and e p (1, −1, −1, 1) − l11 (1, −1, −1, 0) (as e m r =
// e p − l11); the large e p multiplies the vector on which Ω vanishes. Each row is written by its coordinates on the
// blocks' differences and sums (even, then odd).
matrix4_t edge_interface_covariance(cplx k1, const layerinfo_matrix_t& layer) {
    const math::matrix2_t& l = layer.m_matrix;
    const cplx e = layer.m_phase, r = l.a10(), l00 = l.a00(), l11 = l.a11(), ep = e * layer.m_refraction_plus;
    const edge_blocks_t b = edge_blocks(k1, layer.m_kz, layer.m_sigma * layer.m_sigma);
    const std::array<std::array<cplx, 4>, 4> q{{{-l00 / 4.0, -l00 / 4.0, -l00 / 4.0, -l00 / 4.0},
                                                {e * e * r / 2.0, 0.0, e * e * r / 2.0, 0.0},
                                                {-r / 2.0, 0.0, 0.0, -r / 2.0},
                                                {ep - 0.75 * l11, l11 / 4.0, -l11 / 4.0, -l11 / 4.0}}};
    matrix4_t z;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            const std::array<cplx, 4>&x = q[i], &y = q[j];
            z(i, j) = 2.0 * (x[0] * (b.cpp * y[0] + b.cpm * y[1]) + x[1] * (b.cpm * y[0] + b.cmm * y[1]) +
                             x[2] * (b.spp * y[2] + b.spm * y[3]) + x[3] * (b.spm * y[2] + b.smm * y[3]));
        }
    return z;
}

// Beside a layer of |kz|² below this fraction of k², the correction's interface terms on either
// side of it take the form made for the edge, and the block path the point path's value where a
// correction is carried (see evaluate_block); further off, the plain forms lose at most the
// digits of (k/kz)² = 64, within their contract.
constexpr double correction_edge_reach = 0x1p-6;

// Z of the interface above record j: the form made for the edge where the record above it or
// the record itself, neither the top medium nor the substrate, lies within the reach of its edge;
// the plain product elsewhere.
matrix4_t interface_covariance(const std::vector<layerinfo_matrix_t>& layers, std::size_t j, double k) {
    const layerinfo_matrix_t &above = layers[j - 1], &layer = layers[j];
    const auto near = [&](std::size_t i) {
        return i > 0 && i + 1 < layers.size() && std::norm(layers[i].m_kz) < correction_edge_reach * (k * k);
    };
    if (layer.m_sigma * layer.m_sigma > smallest_correction_sigma2 && (near(j - 1) || near(j)))
        return edge_interface_covariance(above.m_kz, layer);
    return sandwich(interface_map(layer), interface_roughness(above.m_kz, layer));
}

// The transports of the new interface's term (W1) and of the terms above (W2) through the layer,
// for the combined matrix s of the records above it and x = 1/(1 − l10 S12).
matrix4_t new_term_transport(const math::matrix2_t& l, const stack_matrix_t& s, cplx x) {
    matrix4_t w;
    w(0, 0) = x * s.s11;
    w(0, 2) = s.s11 * l.a00() * x * x * s.s12;
    w(1, 0) = l.a11() * x * s.s12;
    w(1, 1) = 1.0;
    w(1, 2) = l.a11() * l.a00() * x * x * s.s12 * s.s12;
    w(1, 3) = l.a00() * x * s.s12;
    w(2, 2) = s.s11 * s.s22 * x * x;
    w(3, 2) = l.a11() * s.s12 * s.s22 * x * x;
    w(3, 3) = x * s.s22;
    return w;
}

matrix4_t old_term_transport(const math::matrix2_t& l, const stack_matrix_t& s, cplx x) {
    matrix4_t w;
    w(0, 0) = l.a00() * x;
    w(0, 1) = s.s11 * l.a10() * l.a00() * x * x;
    w(1, 1) = l.a11() * l.a00() * x * x;
    w(2, 0) = l.a10() * x * s.s22;
    w(2, 1) = s.s11 * l.a10() * l.a10() * s.s22 * x * x;
    w(2, 2) = 1.0;
    w(2, 3) = s.s11 * l.a10() * x;
    w(3, 1) = l.a11() * l.a10() * s.s22 * x * x;
    w(3, 3) = l.a11() * x;
    return w;
}

// S21 + Δ at k, the records left as the steps leave them.
cplx corrected_amplitude(std::vector<layerinfo_matrix_t>& layers, double k) {
    layers.front().update_top(k);
    stack_matrix_t s;
    matrix4_t g;
    cplx delta{};
    for (std::size_t j = 1; j < layers.size(); ++j) {
        layerinfo_matrix_t& layer = layers[j];
        const interface_complements_t complements = update_interface_terms(layer, k, layers[j - 1], layers.front());
        const math::matrix2_t& l = layer.m_matrix;
        const matrix4_t z = interface_covariance(layers, j, k);
        const cplx x = s.multiple_reflection(l, complements);
        const cplx l10 = l.a10(), x2 = x * x;
        delta += s.s11 * l10 * l10 * l10 * s.s22 * x2 * x * g(1, 1) + s.s11 * s.s12 * s.s22 * x2 * x * z(2, 2) +
                 l10 * l10 * s.s22 * x2 * g(0, 1) + l10 * x * g(0, 3) + s.s11 * l10 * l10 * x2 * g(1, 3);
        g = sandwich(new_term_transport(l, s, x), z) + sandwich(old_term_transport(l, s, x), g);
        s.combine(l, complements, x);
    }
    return s.s21 + delta;
}

// Whether a record below the top medium carries a correction term.
bool corrected(const std::vector<layerinfo_matrix_t>& layers) {
    return std::any_of(layers.begin() + 1, layers.end(), [](const layerinfo_matrix_t& layer) {
        return layer.m_sigma * layer.m_sigma > smallest_correction_sigma2;
    });
}

}  // namespace

template <class F>
double specrefl_matrix_lr_h<F>::evaluate() {
    std::vector<layerinfo_matrix_t>& layers = this->m_layers;
    const cplx r = corrected_amplitude(layers, this->scattering_vector() / 2.0);
    m_result = std::norm(r);
    layers.front().m_reflected = r;
    layers.back().m_reflected = 0.0;
    return m_result;
}

// The steps of `evaluate` a record at a time over all points: the correction steps with the S of
// the records above, then S combines the record. A point near the critical edge of a layer, where
// a correction is carried, takes the point path's value, whose interface terms there are formed
// by construction (edge_interface_covariance): in the lanes' plain form, terms that vanish like kz
// and kz² come from terms of order 1 and reach Δ times X³ ∝ kz^-3, which would lose the digits of
// (k/kz)².
template <class F>
void specrefl_matrix_lr_h<F>::evaluate_block(const core::functor::evaluation_block& block, double* out) {
    const std::size_t n = block.size;
    stack_matrix_lanes& s = this->start_stack(block);
    std::vector<layerinfo_matrix_t>& records = this->m_layers;
    double near[core::functor::block_capacity] = {};
    cplx at_edge[core::functor::block_capacity];
    if (corrected(records)) {
        double k[core::functor::block_capacity], k2[core::functor::block_capacity];
        for (std::size_t i = 0; i < n; ++i) {
            k[i] = s.kz().re[i];
            k2[i] = k[i] * k[i];
        }
        const lanes::record_potentials& potentials = this->m_potentials;
        for (std::size_t j = 1; j + 1 < records.size(); ++j)
            lanes::mark_critical_edge(n, k2, potentials.of(records, j), potentials.top(), correction_edge_reach, near);
        const core::functor::member_variables& read = this->record_variables();
        bool moved = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (near[i] == 0.0) continue;
            read.set_point(i);
            at_edge[i] = corrected_amplitude(records, k[i]);
            moved = true;
        }
        // Those steps left the cells and the records' potentials at their last point: back to the
        // block's last, which the start left them at and the steps below write the rest of.
        if (moved) {
            read.set_point(n - 1);
            update_potentials(records);
            records.front().update_top(k[n - 1]);
        }
    }
    m_correction.start(n);
    for (std::size_t j = 1; j < records.size(); ++j) {
        this->add_record(j);
        m_correction.add_interface(s, records[j].m_sigma);
        s.combine();
    }
    const lanes::complex_column delta = m_correction.delta();
    for (std::size_t i = 0; i < n; ++i) {
        const cplx r = near[i] != 0.0 ? at_edge[i] : cplx(s.s21.re[i] + delta.re[i], s.s21.im[i] + delta.im[i]);
        out[i] = std::norm(r);
        if (i + 1 == n) records.front().m_reflected = r;
    }
    m_result = out[n - 1];
    records.back().m_reflected = 0.0;
}

template class specrefl_matrix_lr_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
