/*
 * Holds the out-of-line arithmetic of the non-magnetic records and the checks that stop bad input
 * before a recursion runs. Refreshing the records passes each layer's roughness and thickness
 * through the checks, so the wave number and Fresnel steps read values already found finite.
 */
#include "ulvane/scattering/layerinfo/layer_records.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "ulvane/core/entities/number_text.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::reflectivity {

// Both records must hold the kz of the same k. For kz 0.02 above, 0.01 here and σ = 10, the plain
// ratio 1/3 is damped by exp(−0.04) to about 0.32.
std::complex<double> layerinfo_parratt_t::fresnel_coefficient(const layerinfo_parratt_t& above) const {
    return (above.m_kz - m_kz) / (above.m_kz + m_kz) * std::exp(-2.0 * m_kz * above.m_kz * m_sigma * m_sigma);
}

// Sets only the potential and kz, which the records below read, so it runs before their
// update_interface.
void layerinfo_matrix_t::update_top(double k) { update_top_wave_vector(*this, k); }

namespace {

// ulvane_exc naming a record's layer by its place in the sample and its name, what is wrong with
// it and the value, a NaN written "nan" whatever its sign.
[[noreturn]] void refuse_layer_value(const core::constrained_entity_t<layer::abc_layer_i>& record, std::size_t index,
                                     const std::string& fault, double value) {
    const std::string name = record.get_name();
    throw_ulvane_exc("layer " + std::to_string(index) + " of the sample (" + (name.empty() ? "" : "'" + name + "'; ") +
                     "the top medium is 0) has " + fault + ": " +
                     (std::isnan(value) ? std::string("nan") : core::fixed_text(value)));
}

}  // namespace

double checked_thickness(const core::constrained_entity_t<layer::abc_layer_i>& record, std::size_t index) {
    const double thickness = record.getp()->get_thickness();
    // Tested before the sign, because NaN < 0 is false and would pass; an infinity of either sign
    // is reported here too. A thickness of 0 is accepted.
    if (!std::isfinite(thickness))
        refuse_layer_value(record, index, "a thickness that is not a finite number", thickness);
    if (thickness < 0.0) refuse_layer_value(record, index, "a negative thickness", thickness);
    return thickness;
}

double checked_sigma(const core::constrained_entity_t<layer::abc_layer_i>& record, std::size_t index) {
    const double sigma = record.getp()->get_roughness().getp()->get_sigma();
    if (!std::isfinite(sigma)) refuse_layer_value(record, index, "a roughness that is not a finite number", sigma);
    return sigma;
}

std::size_t checked_layer_index(int index, std::size_t count) {
    // Compared as unsigned 64-bit: a negative index is far out of range.
    const auto unsigned_index = static_cast<std::uint64_t>(static_cast<std::int64_t>(index));
    // An index of −1 has become 2^64 − 1. With 3 records, 2 is the last index accepted; with none,
    // every index is refused.
    if (unsigned_index >= count) throw_ulvane_exc("layer index is out of range");
    return static_cast<std::size_t>(unsigned_index);
}

void require_two_layer_records(std::size_t count) {
    if (count < 2)
        throw_ulvane_exc("the sample gives " + std::to_string(count) +
                         " layer records; at least the top medium and the substrate are needed");
}

}  // namespace ulvane::scattering::reflectivity
