#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <memory>

#include "ulvane/core/entities/vector_t.h"
#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/layerinfo/layer_record_t.h"
#include "ulvane/scattering/layerinfo/magnetic_spin_space.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/source/source_t.h"

// The per-layer records of the polarised calculators. Potentials are 4π times scattering length
// densities (4π = 12.566370614359172); the spinor pairs hold the + state first, the − state second.
namespace ulvane::scattering::reflectivity {

using spin_pair_t = std::array<std::complex<double>, 2>;

// The Zeeman SLD per unit of the field H, added to a magnetic vector when it is switched on:
// m_n μ_n/(2π ħ²) = 2.31605e-4 for H in gauss with SLDs in units of 1e-6 Å⁻². With SLDs in Å⁻²,
// as the materials give them, H is in units of 10^6 G (100 T).
inline constexpr double zeeman_sld_per_field = 2.31605e-4;

struct magnetic_cache_t {
    material_t m_material;
    source_t m_source;
    double m_bottom_depth = 0.0;
    double m_sigma = 0.0;  // of the interface above the layer
    double m_thickness = 0.0;
    double m_gamma = 0.0;  // radians
    std::complex<double> m_potential{};
    double m_magnetic_potential = 0.0;
    std::complex<double> m_reference{};
    double m_magnetic_sld = 0.0;        // |M|, M = L + Zeeman term
    double m_layer_magnetic_sld = 0.0;  // |L|, the layer's own magnetic vector
    spin_vector_t m_axis{};             // M/|M|, zero below 2^-52
    spin_vector_t m_field{};
    bool m_zeeman = false;
    bool m_fixed_reference = false;
    int m_polariser_sign = 0;
    double m_cosine = 0.0;  // between L and the polarisation axis
    spin_vector_t m_polarisation_axis{};
    double m_parallel_potential = 0.0;
    spin_pair_t m_kz{};
    spin_pair_t m_kz_parallel{};  // for the roughness factors only
    spin_matrix_t m_wave = spin_matrix_t::identity();
    spin_matrix_t m_inverse_wave = spin_matrix_t::identity();
    spin_matrix_t m_phase = spin_matrix_t::identity();
    spin_matrix_t m_inverse_phase = spin_matrix_t::identity();
    spin_matrix_t m_reflected;
    spin_matrix_t m_transmitted;
    spin_matrix_t m_layer_reflection;
    spin_matrix_t m_interface_reflection;
};

// The record of one layer or slice for the polarised reflectivity and amplitude calculators. The
// calculator fills the material, source, σ, thickness, γ, polariser sign, field, flags and fixed
// reference; then update_magnetization once per set-up, and for each k the reference record's
// update before the others'.
class magnetic_layerinfo_t : public layer_record_t<magnetic_layerinfo_t, magnetic_cache_t> {
public:
    using layer_record_t::layer_record_t;

    // The magnetic vectors against the polarisation axis a of length `a_length`: |M| and its unit
    // axis, |L|, the cosine of L and a, and a turned towards L.
    void update_magnetization(const spin_vector_t& a, double a_length);
    // The nuclear potential and the magnetic and parallel potentials scaled by the gamma factor.
    void update_potentials();
    // An inner layer or the substrate below the top record `reference` (already updated for this
    // k; the record itself may be its own reference): potentials, kz±, kz∥± and the four
    // propagation matrices.
    void update_wave_vectors(double k, const magnetic_layerinfo_t& reference);
    // The top medium, its own reference; kz∥± equal kz±.
    void update_top_wave_vectors(double k);

    // 1 when γ is exactly 0 or not a number, |sin γ| otherwise.
    double gamma_factor() const;

private:
    void update_spin_waves(double k, const magnetic_layerinfo_t& reference, bool top);
};

struct wave_cache_t {
    material_t m_material;
    source_t m_source;
    std::complex<double> m_potential{};
    double m_magnetic_potential = 0.0;
    spin_vector_t m_direction{};
    spin_pair_t m_kz{};
    spin_matrix_t m_wave = spin_matrix_t::identity();
};

// The record of the wave-number calculator: each spin state referred to the same spin state of the
// top medium, along the layer's own magnetization direction, without Zeeman term or gamma factor.
class magnetic_wvinfo_t : public layer_record_t<magnetic_wvinfo_t, wave_cache_t> {
public:
    using layer_record_t::layer_record_t;

    // Potentials, kz± and the wave-number matrix K; `reference` (the top record) is updated first
    // and may be the record itself.
    void update_wave_vectors(double k, const magnetic_wvinfo_t& reference);
};

// The inputs every polarised set-up takes from the record's layer, `index` its place in the
// sample: the calculator's source (shared), the layer's material, the σ of its roughness and its
// thickness (refused as the other calculators refuse them) and γ.
void take_layer_inputs(magnetic_layerinfo_t& record, std::size_t index, const source_t& source);

// The values of an external field, checked: ulvane_exc with `message` when their squared length
// is below 2^-52 (exactly 2^-52 passes).
spin_vector_t nonzero_field(const core::vector_t& field, const char* message);

// The layer's magnetization direction, (0, 0, 0) for a non-magnetic material.
spin_vector_t magnetization_direction(const layer::abc_layer_i& layer);

}  // namespace ulvane::scattering::reflectivity
