#pragma once

// Magnetic samples of the polarised tests and their reference: the spin-space characteristic
// matrix, which carries the spinor state (ψ, dψ/dz) of the wave from the surface down through
// each layer, the potential of a layer being the 2x2 matrix 4π (ρN I + ρM m·σ) with ρM the
// magnetic SLD (scaled by |sin γ|) and m its magnetization direction. Written from the
// Schrödinger equation, independently of the calculators; the top medium is vacuum and the
// substrate non-magnetic.
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "scattering/reflectivity/reflectometry.h"
#include "ulvane/core/entities/vector_t.h"

namespace magnetic_reflectometry {

using namespace reflectometry;
using direction_t = std::array<double, 3>;

// Fe-like film on silicon (1/Å²).
inline constexpr double fe_sld = 8.0e-6, fe_magnetic_sld = 5.0e-6;

struct magnetic_slab {
    c sld;
    double magnetic;  // ρM, already scaled by the gamma factor
    direction_t direction;
    double thickness;
};

// The magnetization direction of a layer of angles θ and φ (degrees).
inline direction_t direction_of(double theta, double phi) {
    const double t = theta * std::numbers::pi / 180.0, p = phi * std::numbers::pi / 180.0;
    return {std::sin(p) * std::cos(t), std::sin(t), std::cos(p) * std::cos(t)};
}

// A layer of complex SLD `sld` and magnetic SLD `magnetic` (magnetic flag set when non-zero).
inline layer_t magnetic_layer(c sld, double magnetic, double thickness, double theta = 0.0, double phi = 0.0,
                              double gamma = 0.0, double sigma = 0.0) {
    const material_t material = amorphous(free_parameter(sld.real(), "re"), free_parameter(sld.imag(), "im"),
                                          free_parameter(magnetic, "magnetic"), magnetic != 0.0);
    return make_layer(material, free_parameter(thickness, "d"), free_parameter(sigma, "sigma"), theta, phi, gamma);
}

// The Zeeman SLD of the calculators per unit of the field: m_n μ_n/(2π ħ²) = 2.316046e-4 for H in
// gauss and SLDs in units of 1e-6 Å⁻², rounded as they take it.
inline constexpr double zeeman_sld_per_field = 2.31605e-4;

// A layer magnetized along (magnetic > 0) or against (< 0) the field axis: its spin states along
// the axis see the scalar SLDs sld ± magnetic.
struct collinear_slab {
    c sld;
    double magnetic;
    double thickness;
    double sigma = 0.0;
};

// The slab of the scalar problem of the spin state s (±1) along the field axis.
inline slab spin_slab(const collinear_slab& l, int s) { return {l.sld + double(s) * l.magnetic, l.thickness, l.sigma}; }

inline std::vector<slab> spin_slabs(const std::vector<collinear_slab>& films, int s) {
    std::vector<slab> slabs;
    for (const collinear_slab& l : films) slabs.push_back(spin_slab(l, s));
    return slabs;
}

inline ulvane::core::vector_t field_of(double x, double y, double z) {
    return {free_parameter(x, "Hx"), free_parameter(y, "Hy"), free_parameter(z, "Hz")};
}

// Vacuum, the films magnetized along ±n = direction_of(θ, φ) and repeated `repetitions` times, the
// substrate.
inline multilayer_t collinear_sample(const std::vector<collinear_slab>& films, slab substrate, double theta, double phi,
                                     int repetitions = 1) {
    std::vector<layer_t> layers;
    for (const collinear_slab& l : films) {
        const bool against = l.magnetic < 0.0;
        layers.push_back(magnetic_layer(l.sld, std::abs(l.magnetic), l.thickness, against ? -theta : theta,
                                        against ? phi + 180.0 : phi, 0.0, l.sigma));
    }
    return make_sample(slab_layer({0.0, 0.0}), {make_stack(repetitions, layers)}, slab_layer(substrate));
}

inline matrix_t plus(const matrix_t& a, const matrix_t& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}
inline matrix_t scale(c f, const matrix_t& a) { return {f * a[0], f * a[1], f * a[2], f * a[3]}; }
inline matrix_t inverse(const matrix_t& a) {
    const c det = a[0] * a[3] - a[1] * a[2];
    return {a[3] / det, -a[1] / det, -a[2] / det, a[0] / det};
}
inline const matrix_t unit_matrix{1.0, 0.0, 0.0, 1.0};

// (I + s n·σ)/2.
inline matrix_t projector(const direction_t& n, double s) {
    const c i(0.0, 1.0);
    return {(1.0 + s * n[2]) / 2.0, s * (n[0] - i * n[1]) / 2.0, s * (n[0] + i * n[1]) / 2.0, (1.0 - s * n[2]) / 2.0};
}

// f(K) for K of eigenvalues k± along ±n: f(k+) P+ + f(k−) P−.
template <class Fn>
matrix_t spin_function(const std::array<c, 2>& kz, const direction_t& n, Fn&& f) {
    return plus(scale(f(kz[0]), projector(n, 1.0)), scale(f(kz[1]), projector(n, -1.0)));
}

// kz± of a slab below vacuum at the incident normal wave number k.
inline std::array<c, 2> slab_wave_numbers(double k, const magnetic_slab& s) {
    return {std::sqrt(c(k * k) - four_pi * (s.sld + s.magnetic)), std::sqrt(c(k * k) - four_pi * (s.sld - s.magnetic))};
}

// A 4x4 matrix acting on (ψ, ψ') as 2x2 blocks [[a, b], [c, d]].
struct block_t {
    matrix_t a, b, c, d;
};

inline block_t times(const block_t& x, const block_t& y) {
    return {plus(reflectometry::times(x.a, y.a), reflectometry::times(x.b, y.c)),
            plus(reflectometry::times(x.a, y.b), reflectometry::times(x.b, y.d)),
            plus(reflectometry::times(x.c, y.a), reflectometry::times(x.d, y.c)),
            plus(reflectometry::times(x.c, y.b), reflectometry::times(x.d, y.d))};
}

// The spin-space characteristic matrix of a slice of thickness d of a slab.
inline block_t characteristic(double k, const magnetic_slab& s, double d) {
    const std::array<c, 2> kz = slab_wave_numbers(k, s);
    return {spin_function(kz, s.direction, [d](c q) { return std::cos(q * d); }),
            spin_function(kz, s.direction, [d](c q) { return std::sin(q * d) / q; }),
            spin_function(kz, s.direction, [d](c q) { return -q * std::sin(q * d); }),
            spin_function(kz, s.direction, [d](c q) { return std::cos(q * d); })};
}

// The spinor reflection matrix r (rows outgoing, columns incoming, fixed basis), the matrix t
// of the wave at the top of the substrate and ψ at any depth, for vacuum above the slabs.
struct spin_abeles_t {
    double k;
    std::vector<magnetic_slab> slabs;
    c substrate;
    matrix_t r{}, t{};
    double bottom = 0.0;

    spin_abeles_t(double k_, std::vector<magnetic_slab> slabs_, c substrate_)
        : k(k_), slabs(std::move(slabs_)), substrate(substrate_) {
        block_t m{unit_matrix, {}, {}, unit_matrix};
        for (const magnetic_slab& s : slabs) {
            m = times(characteristic(k, s, s.thickness), m);
            bottom += s.thickness;
        }
        // ψ(0) = I + r, ψ'(0) = ik (I − r); in the substrate ψ' = i ks ψ.
        const c i(0.0, 1.0), ks = std::sqrt(c(k * k) - four_pi * substrate);
        const matrix_t constant = plus(plus(m.c, scale(i * k, m.d)), plus(scale(-i * ks, m.a), scale(ks * k, m.b)));
        const matrix_t slope = plus(plus(m.c, scale(-i * k, m.d)), plus(scale(-i * ks, m.a), scale(-ks * k, m.b)));
        r = scale(-1.0, reflectometry::times(inverse(slope), constant));
        t = state_at(m).first;
    }

    // (ψ, ψ') after the block m from the surface state.
    std::pair<matrix_t, matrix_t> state_at(const block_t& m) const {
        const c i(0.0, 1.0);
        const matrix_t psi0 = plus(unit_matrix, r), slope0 = scale(i * k, plus(unit_matrix, scale(-1.0, r)));
        return {plus(reflectometry::times(m.a, psi0), reflectometry::times(m.b, slope0)),
                plus(reflectometry::times(m.c, psi0), reflectometry::times(m.d, slope0))};
    }

    // ψ at depth z (positive downward) as a 2x2 matrix over the incident spinor.
    matrix_t field(double z) const {
        const c i(0.0, 1.0);
        if (z <= 0.0) return plus(scale(std::exp(i * k * z), unit_matrix), scale(std::exp(-i * k * z), r));
        if (z >= bottom) return scale(std::exp(i * std::sqrt(c(k * k) - four_pi * substrate) * (z - bottom)), t);
        block_t m{unit_matrix, {}, {}, unit_matrix};
        double depth = 0.0;
        for (const magnetic_slab& s : slabs) {
            const double step = std::min(s.thickness, z - depth);
            m = times(characteristic(k, s, step), m);
            depth += step;
            if (depth >= z) break;
        }
        return state_at(m).first;
    }
};

// The spin state along ±n (s = ±1) as a spinor; n not (0, 0, −1).
inline std::array<c, 2> spin_state(const direction_t& n, double s) {
    const c i(0.0, 1.0);
    const double norm = std::sqrt(2.0 * (1.0 + n[2]));
    if (s > 0) return {(1.0 + n[2]) / norm, (n[0] + i * n[1]) / norm};
    return {-(n[0] - i * n[1]) / norm, (1.0 + n[2]) / norm};
}

// |<out| m |in>|² for the spin states out, in = ±1 along n.
inline double channel(const matrix_t& m, const direction_t& n, double out, double in) {
    const std::array<c, 2> u = spin_state(n, out), v = spin_state(n, in);
    const c mv0 = m[0] * v[0] + m[1] * v[1], mv1 = m[2] * v[0] + m[3] * v[1];
    return std::norm(std::conj(u[0]) * mv0 + std::conj(u[1]) * mv1);
}

// The element of m that the selectors choose: row 0 for P1 ≥ 0, column 0 for P2 ≥ 0.
inline c element(const matrix_t& m, double p1, double p2) { return m[(p1 < 0 ? 2 : 0) + (p2 < 0 ? 1 : 0)]; }

}  // namespace magnetic_reflectometry
