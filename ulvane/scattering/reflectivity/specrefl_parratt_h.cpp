#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"

#include <algorithm>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

#include "ulvane/math/complex_exp_expm1.h"
#include "ulvane/scattering/layerinfo/critical_edge.h"
#include "ulvane/scattering/reflectivity/complex_magnitude.h"

namespace ulvane::scattering::reflectivity {

namespace {

using cplx = std::complex<double>;
using records_t = std::vector<layerinfo_parratt_t>;
using scratch_t = lanes::scratch<37>;

// X = base + numerator/denominator at the interface, and 1 + X over the same denominator.
template <class C>
struct interface_step_t {
    C base, numerator, one_plus_x, denominator;
};

// One step of the recursion for critical edges, X ← (r + Y)/(1 + rY) and 1 + X ←
// (1 + r)(1 + Y)/(1 + rY), at an interface of kz a above and b below, with Y = Xφ and W = 1 + Y of
// the layer below. The Fresnel coefficient r = δD/s, δ = a − b, s = a + b, D = exp(−2abσ²), comes
// over the factor s with its complements, 1 − r as 2b + δu and 1 + r as 2a − δu, u = 1 − D. Where
// a layer's kz nears 0, r nears 1 above it and Y −1, so that r + Y and 1 + rY cancel to the size
// of kz: where Y is nearer −1 than 0 and 1 + Y is below 1 in size they are formed as W − (1 − r)
// and W − (1 − r)Y, from terms that small, which the carried 1 + X gives. Where |Y| ≤ 1 otherwise,
// X is Y + r(1 − Y²)/(1 + rY); where |Y| is larger, as a Névot-Croce factor above 1 or a gain layer
// makes it, that sum would cancel Y against a correction of its size, and X is (r + Y)/(1 + rY)
// as it stands. Sizes are magnitude's. Sharp (D = 1, u = 0) where Rough is not set.
template <bool Rough, class C>
[[gnu::always_inline]] inline interface_step_t<C> interface_step(C a, C b, C damping, C u, C y, C w) {
    const C s = a + b, difference = a - b;
    C reflected = difference, minus = b * 2.0, plus = a * 2.0;
    if constexpr (Rough) {
        const C shift = difference * u;
        reflected = difference * damping;
        minus = minus + shift;
        plus = plus - shift;
    }
    const C sw = s * w;
    const double size_y = magnitude(y), size_w = magnitude(w);
    const bool near_minus_one = size_w < size_y && size_w < 1.0, large = !near_minus_one && size_y > 1.0;
    const C numerator = choose(large, reflected + s * y, reflected * (1.0 - y * y));
    return {choose(near_minus_one || large, C{}, y), choose(near_minus_one, sw - minus, numerator), plus * w,
            choose(near_minus_one, sw - minus * y, s + reflected * y)};
}

// Parratt's recursion from the records' kz, from the substrate up.
double plain_recursion(const records_t& layers) {
    cplx x{};
    for (std::size_t j = layers.size() - 1; j-- > 0;) {
        const layerinfo_parratt_t& below = layers[j + 1];
        const cplx r = below.fresnel_coefficient(layers[j]);
        const cplx phase = std::exp(cplx(0.0, 2.0) * below.m_kz * below.m_thickness);
        x = (r + x * phase) / (1.0 + r * x * phase);
    }
    return std::norm(x);
}

// The same by interface_step, X and 1 + X carried.
double edge_recursion(const records_t& layers) {
    cplx x{}, one_plus_x{1.0};
    for (std::size_t j = layers.size() - 1; j-- > 0;) {
        const layerinfo_parratt_t& below = layers[j + 1];
        const cplx a = layers[j].m_kz, b = below.m_kz;
        cplx y{}, w{1.0};
        if (j + 2 < layers.size()) {
            const double d = below.m_thickness;
            const math::exp_expm1_t phase = math::exp_expm1({-(2.0 * b.imag()) * d, 2.0 * b.real() * d});
            y = x * phase.exp;
            w = one_plus_x * phase.exp - phase.expm1;
        }
        const double sigma = below.m_sigma;
        interface_step_t<cplx> step;
        if (sigma != 0.0) {
            const math::exp_expm1_t damping = math::exp_expm1(b * -2.0 * a * sigma * sigma);
            step = interface_step<true>(a, b, damping.exp, -damping.expm1, y, w);
        } else {
            step = interface_step<false>(a, b, cplx{}, cplx{}, y, w);
        }
        const cplx inverse = 1.0 / step.denominator;
        x = step.base + step.numerator * inverse;
        one_plus_x = step.one_plus_x * inverse;
    }
    return std::norm(x);
}

// The potentials of the records at the points a block path runs over: those of the block, or
// those of the points gathered from it, copied into columns of their own where they vary.
class point_potentials {
public:
    explicit point_potentials(const lanes::record_potentials& block) : m_block(block), m_top(block.top()) {}
    point_potentials(const lanes::record_potentials& block, const std::size_t* points, std::size_t m,
                     scratch_t& scratch)
        : m_block(block),
          m_points(points),
          m_m(m),
          m_top(lanes::gather(block.top(), points, m, scratch.complex(33))),
          m_column(scratch.complex(35)) {}

    const lanes::potential_column& top() const { return m_top; }
    // Record j's, valid until the next call.
    lanes::potential_column of(const records_t& layers, std::size_t j) const {
        const lanes::potential_column p = m_block.of(layers, j);
        return m_points ? lanes::gather(p, m_points, m_m, m_column) : p;
    }

private:
    const lanes::record_potentials& m_block;
    const std::size_t* m_points = nullptr;
    std::size_t m_m = 0;
    lanes::potential_column m_top;
    lanes::complex_column m_column{};
};

// The block's kz of record j into `kz` (k for the top medium), which the record keeps at the last
// point.
void block_wave_numbers(std::size_t n, const double* k, const double* k2, records_t& layers, std::size_t j,
                        const point_potentials& potentials, const lanes::complex_column& kz) {
    if (j == 0) {
        std::copy_n(k, n, kz.re);
        std::fill_n(kz.im, n, 0.0);
    } else {
        lanes::nonzero_wave_numbers(n, k2, potentials.of(layers, j), potentials.top(), kz);
    }
    layers[j].m_kz = kz.at(n - 1);
}

// plain_recursion a layer at a time over all points. The first step takes X = r, which is what
// (r + 0 φ)/(1 + r 0 φ) gives, and needs no phase of the substrate; a record without roughness
// needs no damping, whose factor would be exp(0) = 1.
void plain_block(std::size_t n, scratch_t& scratch, const double* k, const double* k2, records_t& layers,
                 const point_potentials& potentials, double* out) {
    using namespace lanes;
    complex_column below = scratch.complex(2), above = scratch.complex(4);
    const complex_column x = scratch.complex(6), r = scratch.complex(8), numerator = scratch.complex(10),
                         denominator = scratch.complex(12);
    // The exponents of the damping and of the phase side by side, so that one call takes both.
    const column_run exponents = scratch.run(14, 2, n);
    const complex_column damping = exponents.part(0), phase = exponents.part(1);
    block_wave_numbers(n, k, k2, layers, layers.size() - 1, potentials, below);
    for (std::size_t j = layers.size() - 1; j-- > 0;) {
        block_wave_numbers(n, k, k2, layers, j, potentials, above);
        const layerinfo_parratt_t& lower = layers[j + 1];
        const double sigma = lower.m_sigma, d = lower.m_thickness;
        const bool rough = sigma != 0.0, first = j + 2 == layers.size();
        ULVANE_LANES_INDEPENDENT
        for (std::size_t i = 0; i < n; ++i) {
            numerator.set(i, above[i] - below[i]);
            denominator.set(i, above[i] + below[i]);
        }
        if (rough)
            for (std::size_t i = 0; i < n; ++i) damping.set(i, below[i] * -2.0 * above[i] * sigma * sigma);
        if (!first)
            for (std::size_t i = 0; i < n; ++i) phase.set(i, {-(2.0 * below.im[i]) * d, 2.0 * below.re[i] * d});
        divide(n, numerator, denominator, r);
        if (rough || !first) exp_in_place((rough ? n : 0) + (first ? 0 : n), rough ? damping : phase);
        if (rough)
            for (std::size_t i = 0; i < n; ++i) r.set(i, r[i] * damping[i]);
        if (first) {
            std::copy_n(r.re, n, x.re);
            std::copy_n(r.im, n, x.im);
        } else {
            ULVANE_LANES_INDEPENDENT
            for (std::size_t i = 0; i < n; ++i) {
                const lanes::cplx xp = x[i] * phase[i];
                numerator.set(i, r[i] + xp);
                denominator.set(i, 1.0 + r[i] * xp);
            }
            divide(n, numerator, denominator, x);
        }
        std::swap(below, above);
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = x.re[i] * x.re[i] + x.im[i] * x.im[i];
}

// The columns of a block's step through one interface: the kz above and below, X and 1 + X below,
// the phase of the layer below and its exponential minus 1, the same of the damping, and the parts
// of the step's value.
struct interface_columns {
    lanes::complex_column above, below, x, one_plus_x, phase, phase_m1, damping, damping_m1;
    lanes::complex_column base, numerator, one_plus_x_numerator, denominator;
};

// interface_step at every point of a block; the first step, at the substrate, takes Y = 0 and
// W = 1.
template <bool Rough, bool First>
void interface_steps(std::size_t n, const interface_columns c) {
    using lanes::cplx;
    ULVANE_LANES_INDEPENDENT
    for (std::size_t i = 0; i < n; ++i) {
        cplx y{0.0, 0.0}, w{1.0, 0.0}, damping{}, u{};
        if constexpr (!First) {
            y = c.x[i] * c.phase[i];
            w = c.one_plus_x[i] * c.phase[i] - c.phase_m1[i];
        }
        if constexpr (Rough) {
            damping = c.damping[i];
            u = -c.damping_m1[i];
        }
        const interface_step_t<cplx> s = interface_step<Rough>(c.above[i], c.below[i], damping, u, y, w);
        c.base.set(i, s.base);
        c.numerator.set(i, s.numerator);
        c.one_plus_x_numerator.set(i, s.one_plus_x);
        c.denominator.set(i, s.denominator);
    }
}

// edge_recursion a layer at a time over all points, as plain_block goes.
void edge_block(std::size_t n, scratch_t& scratch, const double* k, const double* k2, records_t& layers,
                const point_potentials& potentials, double* out) {
    using namespace lanes;
    complex_column below = scratch.complex(2), above = scratch.complex(4);
    const complex_column x = scratch.complex(6), one_plus_x = scratch.complex(8), ones = scratch.complex(10);
    const complex_column base = scratch.complex(12), x_numerator = scratch.complex(14),
                         w_numerator = scratch.complex(16), denominator = scratch.complex(18),
                         inverse = scratch.complex(20);
    // The exponents of the damping and of the phase side by side, so that one call takes both;
    // their exponentials minus 1 likewise.
    const column_run exponents = scratch.run(22, 2, n), minus_one = scratch.run(26, 2, n);
    const complex_column damping = exponents.part(0), phase = exponents.part(1);
    const complex_column damping_m1 = minus_one.part(0), phase_m1 = minus_one.part(1);
    std::fill_n(ones.re, n, 1.0);
    std::fill_n(ones.im, n, 0.0);
    block_wave_numbers(n, k, k2, layers, layers.size() - 1, potentials, below);
    for (std::size_t j = layers.size() - 1; j-- > 0;) {
        block_wave_numbers(n, k, k2, layers, j, potentials, above);
        const layerinfo_parratt_t& lower = layers[j + 1];
        const double sigma = lower.m_sigma, d = lower.m_thickness;
        const bool rough = sigma != 0.0, first = j + 2 == layers.size();
        if (rough)
            for (std::size_t i = 0; i < n; ++i) damping.set(i, below[i] * -2.0 * above[i] * sigma * sigma);
        if (!first)
            for (std::size_t i = 0; i < n; ++i) phase.set(i, {-(2.0 * below.im[i]) * d, 2.0 * below.re[i] * d});
        if (rough || !first)
            exp_expm1_in_place((rough ? n : 0) + (first ? 0 : n), rough ? damping : phase,
                               rough ? damping_m1 : phase_m1);
        const interface_columns columns{above,   below,      x,    one_plus_x,  phase,       phase_m1,
                                        damping, damping_m1, base, x_numerator, w_numerator, denominator};
        if (rough)
            first ? interface_steps<true, true>(n, columns) : interface_steps<true, false>(n, columns);
        else
            first ? interface_steps<false, true>(n, columns) : interface_steps<false, false>(n, columns);
        divide(n, ones, denominator, inverse);
        for (std::size_t i = 0; i < n; ++i) {
            x.set(i, base[i] + x_numerator[i] * inverse[i]);
            one_plus_x.set(i, w_numerator[i] * inverse[i]);
        }
        std::swap(below, above);
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = x.re[i] * x.re[i] + x.im[i] * x.im[i];
}

}  // namespace

// The recursion for critical edges where a layer between the top medium and the substrate has
// |kz|² below critical_edge_reach·k², the plain one elsewhere.
template <class F>
double specrefl_parratt_h<F>::evaluate() {
    const double k = this->scattering_vector() / 2.0;
    std::vector<layerinfo_parratt_t>& layers = this->m_layers;
    update_top_wave_vector(layers.front(), k);
    bool near_edge = false;
    for (std::size_t j = 1; j < layers.size(); ++j) {
        update_wave_vector(layers[j], k, layers.front());
        layers[j].m_kz = nonzero_wave_number(layers[j].m_kz);
        near_edge |= j + 1 < layers.size() && std::norm(layers[j].m_kz) < critical_edge_reach * (k * k);
    }
    return near_edge ? edge_recursion(layers) : plain_recursion(layers);
}

// A point of a block takes the recursion for critical edges where `evaluate` would: the block's
// points near an edge, gathered, go through that recursion, the others through the plain one,
// which ends with the records of the block's last point.
template <class F>
void specrefl_parratt_h<F>::evaluate_block(const core::functor::evaluation_block& block, double* out) {
    const std::size_t n = block.size;
    double* const k = m_lanes.column(0);
    double* const k2 = m_lanes.column(1);
    this->half_scattering_vectors(block, k);
    std::vector<layerinfo_parratt_t>& layers = this->m_layers;
    const lanes::record_potentials& potentials = this->m_potentials;
    for (std::size_t i = 0; i < n; ++i) k2[i] = k[i] * k[i];
    double near[core::functor::block_capacity] = {};
    for (std::size_t j = 1; j + 1 < layers.size(); ++j)
        lanes::mark_critical_edge(n, k2, potentials.of(layers, j), potentials.top(), critical_edge_reach, near);
    std::size_t gathered[core::functor::block_capacity];
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (near[i] != 0.0) gathered[m++] = i;
    if (m == n) {
        edge_block(n, m_lanes, k, k2, layers, point_potentials(potentials), out);
        return;
    }
    double* const edge_out = m_lanes.column(32);
    if (m > 0) {
        double* const edge_k = m_lanes.column(30);
        double* const edge_k2 = m_lanes.column(31);
        for (std::size_t i = 0; i < m; ++i) {
            edge_k[i] = k[gathered[i]];
            edge_k2[i] = k2[gathered[i]];
        }
        edge_block(m, m_lanes, edge_k, edge_k2, layers, point_potentials(potentials, gathered, m, m_lanes), edge_out);
    }
    plain_block(n, m_lanes, k, k2, layers, point_potentials(potentials), out);
    for (std::size_t i = 0; i < m; ++i) out[gathered[i]] = edge_out[i];
}

template class specrefl_parratt_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::reflectivity
