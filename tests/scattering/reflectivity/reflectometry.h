#pragma once

// Samples of the reflectivity and amplitude tests, and the reference they are checked against:
// the characteristic-matrix (Abelès) method, which carries the state (ψ, dψ/dz) of the wave from
// the surface down through each layer, written here independently of the calculators.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

#include "scattering/layer/samples.h"

namespace reflectometry {

using namespace test_samples;
using c = std::complex<double>;

inline constexpr double four_pi = 12.566370614359172;

// Neutron scattering length densities (1/Å²).
inline constexpr double ni_sld = 9.41e-6, si_sld = 2.07e-6, ti_sld = -1.95e-6;

struct slab {
    c sld;
    double thickness;
    double sigma = 0.0;
};

// A layer of an amorphous material of this complex SLD.
inline layer_t slab_layer(const slab& s) {
    return make_layer(sld(s.sld.real(), s.sld.imag()), free_parameter(s.thickness, "d"),
                      free_parameter(s.sigma, "sigma"));
}

// The top medium, one stack of the slabs repeated `repetitions` times, the substrate.
inline multilayer_t sample_of(slab top, const std::vector<slab>& slabs, slab substrate, int repetitions = 1) {
    std::vector<layer_t> layers;
    for (const slab& s : slabs) layers.push_back(slab_layer(s));
    std::vector<layerstack_t> stacks;
    if (!layers.empty()) stacks.push_back(make_stack(repetitions, layers));
    return make_sample(slab_layer(top), stacks, slab_layer(substrate));
}

// The normal wave number in a medium of SLD `sld` below a top medium of SLD `top`, for the
// incident normal wave number k.
inline c normal_wave_number(double k, c sld, c top) { return std::sqrt(c(k * k) - four_pi * (sld - top)); }

using matrix_t = std::array<c, 4>;  // row-major 2x2

inline matrix_t times(const matrix_t& a, const matrix_t& b) {
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3]};
}

// The characteristic matrix of a layer of normal wave number κ and thickness d: it maps
// (ψ, ψ') at the layer's top to (ψ, ψ') at depth d below it.
inline matrix_t characteristic(c kappa, double d) {
    const c cosine = std::cos(kappa * d), sine = std::sin(kappa * d);
    return {cosine, sine / kappa, -kappa * sine, cosine};
}

// The wave of normal wave number k incident from the top medium on the slabs (sharp interfaces)
// above the substrate: the reflection amplitude r at the surface, the amplitude t transmitted
// into the substrate at its top (depth `bottom`), and ψ at any depth.
struct abeles_t {
    double k;
    c top, substrate;
    std::vector<slab> slabs;
    c r{}, t{};
    double bottom = 0.0;

    abeles_t(double k_, c top_, std::vector<slab> slabs_, c substrate_)
        : k(k_), top(top_), substrate(substrate_), slabs(std::move(slabs_)) {
        matrix_t p{1.0, 0.0, 0.0, 1.0};
        for (const slab& s : slabs) {
            p = times(characteristic(normal_wave_number(k, s.sld, top), s.thickness), p);
            bottom += s.thickness;
        }
        // At the surface ψ = 1 + r, ψ' = ik(1 − r); in the substrate ψ' = i ks ψ.
        const c i(0.0, 1.0), ks = normal_wave_number(k, substrate, top);
        const c constant = p[2] + i * k * p[3] - i * ks * p[0] + ks * k * p[1];
        const c slope = p[2] - i * k * p[3] - i * ks * p[0] - ks * k * p[1];
        r = -constant / slope;
        t = p[0] * (1.0 + r) + p[1] * i * k * (1.0 - r);
    }

    // ψ at depth z (positive downward).
    c field(double z) const {
        const c i(0.0, 1.0);
        if (z <= 0.0) return std::exp(i * k * z) + r * std::exp(-i * k * z);
        if (z >= bottom) return t * std::exp(i * normal_wave_number(k, substrate, top) * (z - bottom));
        std::array<c, 2> state{1.0 + r, i * k * (1.0 - r)};
        double depth = 0.0;
        for (const slab& s : slabs) {
            const double step = std::min(s.thickness, z - depth);
            const matrix_t m = characteristic(normal_wave_number(k, s.sld, top), step);
            state = {m[0] * state[0] + m[1] * state[1], m[2] * state[0] + m[3] * state[1]};
            depth += step;
            if (depth >= z) break;
        }
        return state[0];
    }
};

// The slabs repeated `count` times.
inline std::vector<slab> repeated(const std::vector<slab>& slabs, int count) {
    std::vector<slab> all;
    for (int i = 0; i < count; ++i) all.insert(all.end(), slabs.begin(), slabs.end());
    return all;
}

// Parratt's recursion from the substrate up with the Névot-Croce factor exp(−2 kz_above kz_below σ²)
// of each interface, σ that of the medium below it: the reflection amplitude at the surface for
// the incident normal wave number k.
inline c nevot_croce_amplitude(double k, c top, const std::vector<slab>& slabs, slab substrate) {
    std::vector<slab> media{slab{top, 0.0}};
    media.insert(media.end(), slabs.begin(), slabs.end());
    media.push_back(substrate);
    c x = 0.0;
    for (std::size_t j = media.size() - 1; j-- > 0;) {
        const slab& below = media[j + 1];
        const c upper = normal_wave_number(k, media[j].sld, top), lower = normal_wave_number(k, below.sld, top);
        const c r = (upper - lower) / (upper + lower) * std::exp(-2.0 * upper * lower * below.sigma * below.sigma);
        const c phase = std::exp(c(0.0, 2.0) * lower * below.thickness);
        x = (r + x * phase) / (1.0 + r * x * phase);
    }
    return x;
}

// |a − b| relative to |b|.
inline double relative(c a, c b) { return std::abs(a - b) / std::abs(b); }

// The contract of a calculator's block path with its point path, for a sample of N records:
// |R_block − R_point| <= 8·2^-52·(N − 1)·max(R_point, √R_point), NaN for NaN. A few units in the
// last place of the amplitude per interface: the rounding of the two paths differs, and the
// recursion carries it to R as the sample's interference amplifies it.
inline bool within_block_contract(double block, double point, std::size_t records) {
    if (std::isnan(point)) return std::isnan(block);
    const double scale = std::max(point, std::sqrt(point));
    return std::abs(block - point) <= 8 * 0x1p-52 * static_cast<double>(records - 1) * scale;
}

// The matrix calculator's contract: that of the others, times R where R passes 1. Its correction
// outgrows the amplitude it corrects near the first Bragg peak of a rough multilayer (see
// specrefl_matrix_lr_h.h), values up to R = 253 in the block path test, and the rounding of either
// path grows with it.
inline bool within_matrix_contract(double block, double point, std::size_t records) {
    if (!(point > 1.0)) return within_block_contract(block, point, records);
    return std::abs(block - point) <= 8 * 0x1p-52 * static_cast<double>(records - 1) * point * point;
}

}  // namespace reflectometry
