#pragma once

#include <complex>
#include <cstddef>
#include <memory>

#include "ulvane/math/transfer_matrix_t.h"
#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/layerinfo/layer_record_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/source/source_t.h"

// The per-layer records of the non-magnetic calculators. Potentials are 4π times the complex
// scattering length density (4π = 12.566370614359172); kz is the normal wave number in the layer.
namespace ulvane::scattering::reflectivity {

inline constexpr double four_pi = 12.566370614359172;

struct pm_cache_t {
    material_t m_material;
    source_t m_source;
    std::complex<double> m_potential{};
    std::complex<double> m_kz{};
};

struct parratt_cache_t : pm_cache_t {
    double m_sigma = 0.0;
    double m_thickness = 0.0;
};

struct matrix_cache_t {
    double m_depth = 0.0;
    double m_sigma = 0.0;
    double m_thickness = 0.0;
    material_t m_material;
    source_t m_source;
    std::complex<double> m_potential{};
    std::complex<double> m_kz{};
    std::complex<double> m_transmitted{};
    std::complex<double> m_reflected{};
    std::complex<double> m_kz_difference{};
    std::complex<double> m_kz_sum{};
    std::complex<double> m_refraction_minus{};
    std::complex<double> m_refraction_plus{};
    math::matrix2_t m_matrix;
    std::complex<double> m_stack_s12{1.0, 0.0};
    std::complex<double> m_stack_s11{};
    std::complex<double> m_phase{};
};

class layerinfo_pm_t : public layer_record_t<layerinfo_pm_t, pm_cache_t> {
public:
    using layer_record_t::layer_record_t;
};

class layerinfo_parratt_t : public layer_record_t<layerinfo_parratt_t, parratt_cache_t> {
public:
    using layer_record_t::layer_record_t;

    // The rough Fresnel coefficient of the interface above this record:
    // (kz_above − kz) / (kz_above + kz) · exp(−2 kz kz_above σ²), σ this record's.
    std::complex<double> fresnel_coefficient(const layerinfo_parratt_t& above) const;
};

class layerinfo_kinematic_t : public layer_record_t<layerinfo_kinematic_t, parratt_cache_t> {
public:
    using layer_record_t::layer_record_t;
};

class layerinfo_matrix_t : public layer_record_t<layerinfo_matrix_t, matrix_cache_t> {
public:
    using layer_record_t::layer_record_t;

    // The top medium: its potential, and kz = |k|.
    void update_top(double k);
    // This record below `above`: potential and kz, the kz difference and sum, the interface terms
    // m and p (this record's σ acting on the interface above it), the phase exp(i kz d) and the
    // matrix L of the interface above followed by the layer. Defined with that arithmetic, which
    // keeps its digits at a critical edge, in interface_complements.cpp.
    void update_interface(double k, const layerinfo_matrix_t& above, const layerinfo_matrix_t& top);
};

// potential ← 4π · SLD(material, source).
template <class R>
void update_potential(R& record) {
    record.m_potential = four_pi * record.m_material.getp()->get_sld(record.m_source);
}

// The potential of every record, once for all the points of a block.
template <class Records>
void update_potentials(Records& records) {
    for (auto& record : records) update_potential(record);
}

// The top medium: its potential; kz ← |k|.
template <class R>
void update_top_wave_vector(R& top, double k) {
    update_potential(top);
    top.m_kz = std::abs(k);
}

// Its potential; kz ← sqrt(k² − potential + top potential).
template <class R>
void update_wave_vector(R& record, double k, const R& top) {
    update_potential(record);
    record.m_kz = std::sqrt(k * k - record.m_potential + top.m_potential);
}

// The thickness of the layer of a record, `index` its place in the sample (the top medium 0):
// ulvane_exc naming the layer and the value when it is negative, NaN or infinite.
double checked_thickness(const core::constrained_entity_t<layer::abc_layer_i>& record, std::size_t index);
// The σ of the roughness of the layer of a record: the same when it is NaN or infinite. A
// negative σ passes, as only σ² enters.
double checked_sigma(const core::constrained_entity_t<layer::abc_layer_i>& record, std::size_t index);

// The first steps of every evaluation after a value change: each record takes the calculator's
// source (shared) and its layer's material, and, for the kinds that keep them, the σ of its
// layer's roughness and its layer's thickness (refused when not finite, the thickness when negative).
template <class Records>
void refresh_layerinfo(Records& records, const source_t& source) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto& record = records[i];
        const layer::abc_layer_i& layer = *record.getp();
        record.m_source = source;
        record.m_material = layer.get_material();
        if constexpr (requires { record.m_sigma; }) {
            record.m_sigma = checked_sigma(record, i);
            record.m_thickness = checked_thickness(record, i);
        }
    }
}

// A layer index checked against the record count: ulvane_exc "layer index is out of range" for
// an index at or above `count`, a negative one included.
std::size_t checked_layer_index(int index, std::size_t count);

// ulvane_exc naming the count unless there are at least two records: the top medium and the
// substrate, which every evaluation reads.
void require_two_layer_records(std::size_t count);

}  // namespace ulvane::scattering::reflectivity
