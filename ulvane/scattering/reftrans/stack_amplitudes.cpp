/*
 * Turns the combined stack matrices of a layered sample into wave amplitudes and fields.
 * stack_amplitudes must run first: it settles the top and substrate records and the depths.
 * Interior records are then solved upwards from the substrate, each from the one below, and
 * wave_field evaluates any solved record.
 */
#include "ulvane/scattering/reftrans/stack_amplitudes.h"

#include "ulvane/scattering/reflectivity/stack_matrix.h"

namespace ulvane::scattering::reftrans {

void stack_amplitudes(records_t& records, double k) {
    reflectivity::combine_records(records, k);
    // Thicknesses 10, 20 and a substrate of 0 give bottoms at 10, 30 and 30.
    double depth = 0.0;
    for (std::size_t j = 1; j < records.size(); ++j) {
        depth += records[j].m_thickness;
        records[j].m_depth = depth;
    }
}

void interior_amplitudes(records_t& records, std::size_t j) {
    reflectivity::layerinfo_matrix_t& layer = records[j];
    const reflectivity::layerinfo_matrix_t& below = records[j + 1];
    const math::matrix2_t& l = below.m_matrix;
    const std::complex<double> incident = records.front().m_transmitted;
    // Solves b = l10·a + l11·b_below together with a = S12·b + S11·incident. With l10 = 0.5, l11 =
    // 1, S11 = 0.5, S12 = 1, incident 1 and b_below = 0.25, b is 0.5 / 0.5 = 1 and a is 1.5.
    layer.m_reflected =
        (l.a10() * (layer.m_stack_s11 * incident) + l.a11() * below.m_reflected) / (1.0 - l.a10() * layer.m_stack_s12);
    layer.m_transmitted = layer.m_reflected * layer.m_stack_s12 + incident * layer.m_stack_s11;
}

const reflectivity::layerinfo_matrix_t& layer_amplitudes(records_t& records, std::size_t index, double k) {
    stack_amplitudes(records, k);
    if (index != 0 && index + 1 != records.size())
        for (std::size_t j = records.size() - 1; --j > 0;) interior_amplitudes(records, j);
    return records[index];
}

std::complex<double> wave_field(const reflectivity::layerinfo_matrix_t& record, double z) {
    const std::complex<double> phase = std::complex<double>(0.0, 1.0) * record.m_kz * (z - record.m_depth);
    return record.m_transmitted * std::exp(phase) + record.m_reflected * std::exp(-phase);
}

std::complex<double> wave_field_at(records_t& records, double z) {
    if (z <= 0.0) return wave_field(records.front(), z);
    // A layer holds the depths from the bottom of the one above it to its own bottom, so that
    // rounding in the running sums leaves no gap between layers.
    const std::size_t last = records.size() - 1;
    if (z >= records[last - 1].m_depth) return wave_field(records[last], z);
    // With bottoms at 10, 30 and 30, z = 25 stops at record 2, while z = 5 needs records 2 and 1.
    for (std::size_t j = last; --j > 0;) {
        interior_amplitudes(records, j);
        if (records[j - 1].m_depth <= z && z < records[j].m_depth) return wave_field(records[j], z);
    }
    // Only a NaN depth falls through every layer.
    return {};
}

}  // namespace ulvane::scattering::reftrans
