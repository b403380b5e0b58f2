/*
 * Keeps elements by symbol and derives scattering factors and masses from them. Queries look the
 * entry up with `at`, so an unknown symbol throws, and then select by ion charge or isotope. The
 * electron radius and the fm to Å factor bring x-ray and neutron results to the same unit. The
 * archive functions write the table as a count followed by symbol and element pairs, and rebuild
 * it through `add`.
 */
#include "ulvane/scattering/mdb/element_db_t.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "ulvane/core/serialization/archive.h"

namespace ulvane::scattering::mdb {

namespace {

constexpr double electron_radius_fm = 2.8179402894;
constexpr double fm_to_angstrom = 1e-5;
constexpr double electron_mass_u = 0.000548577990946;

}  // namespace

element_db_t::element_db_t() : m_table(8) { m_table.max_load_factor(1.0f); }

const element_info_t& element_db_t::at(const std::string& symbol) const {
    const auto found = m_table.find(symbol);
    if (found == m_table.end()) throw std::out_of_range("invalid unordered_map<K, T> key");
    return found->second;
}

void element_db_t::add(const std::string& symbol, element_info_t element) {
    // `emplace` does not overwrite: for a symbol already present the first element stays, which
    // also holds for duplicates in an archive.
    m_table.emplace(symbol, std::move(element));
}

std::complex<double> element_db_t::forward_scattering_factor(const element_t& entry,
                                                             const radiation_t& radiation) const {
    // An x-ray factor counts electrons, so it takes the electron radius as well: 10 becomes 10 *
    // 2.81794 * 1e-5 = 2.81794e-4. The neutron factor depends on the isotope and needs the unit
    // conversion alone.
    if (radiation.type == xray_radiation)
        return at(entry.name).getp()->get_xray_factor().get_value(radiation.wavelength) * electron_radius_fm *
               fm_to_angstrom;
    if (radiation.type == neutron_radiation)
        return at(entry.name).getp()->get_isotope_factor(entry.isotope).get_value(radiation.wavelength) *
               fm_to_angstrom;
    // Other radiation types give zero, without looking the symbol up.
    return 0.0;
}

std::complex<double> element_db_t::scattering_factor(const element_t& entry, double q,
                                                     const radiation_t& radiation) const {
    // Without x-rays the factor does not depend on q.
    if (radiation.type != xray_radiation) return forward_scattering_factor(entry, radiation);
    const abc_element_info_i& element = *at(entry.name).getp();
    const double f0 = element.get_ion_factor(entry.charge).get_value(q);
    const std::complex<double> anomalous = element.get_xray_factor().get_value(radiation.wavelength);
    const double z = element.get_atomic_number();
    // The tabulated x-ray factor takes the atomic number as its base, so z is subtracted and the
    // q-dependent f0 put in its place: 14.25 with z = 14 and f0 = 10 gives 10.25 electrons. Where
    // f0 equals z, the result is the forward factor. The imaginary part does not vary with q.
    return {(anomalous.real() + f0 - z) * electron_radius_fm * fm_to_angstrom,
            anomalous.imag() * electron_radius_fm * fm_to_angstrom};
}

float element_db_t::element_mass(const element_t& entry) const {
    const float mass = at(entry.name).getp()->get_isotope_mass(entry.isotope);
    // NaN is how the element reports an isotope it has no mass for.
    if (std::isnan(mass))
        throw_ulvane_exc("unknown isotope " + std::to_string(entry.isotope) + " of element '" + entry.name + "'");
    // A positive charge means missing electrons: +2 takes off 2 * 0.00054858 = 0.00109716, and a
    // negative charge adds mass. The difference is formed in double and rounded to float once.
    return static_cast<float>(static_cast<double>(mass) - entry.charge * electron_mass_u);
}

}  // namespace ulvane::scattering::mdb

namespace ulvane::core::serialization {

using scattering::mdb::element_db_t;
using scattering::mdb::element_info_t;

void save_element_db_t(output_archive_t& ar, const element_db_t& elements) {
    save_class_version<element_db_t>(ar);
    save_value(ar, static_cast<std::uint64_t>(elements.table().size()));
    for (const auto& [symbol, element] : elements.table()) {
        save_string(ar, symbol);
        save_element_info_t(ar, element);
    }
}

void load_element_db_t(input_archive_t& ar, element_db_t& elements) {
    load_class_version<element_db_t>(ar);
    // An entry is at least the symbol's length and a pointer id.
    const auto count = load_count(ar, 8 + 4);
    // Filled separately and moved over at the end, so a record that fails midway leaves `elements`
    // as it was.
    element_db_t loaded;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string symbol;
        load_string(ar, symbol);
        element_info_t element;
        load_element_info_t(ar, element);
        loaded.add(symbol, std::move(element));
    }
    elements = std::move(loaded);
}

}  // namespace ulvane::core::serialization
