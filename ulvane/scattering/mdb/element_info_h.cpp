/*
 * Stores the data of one element in three tables with integer keys (masses by isotope, ion factors
 * by charge, neutron factors by isotope) and one X-ray factor. Looking up an unknown key gives NaN
 * or an empty handle instead of an exception, so callers have to test the answer. Masses and
 * isotope factors are separate tables, so an isotope may have a mass and no factor. save and load
 * go through the fields in one shared order, which is the file format, so the two must change
 * together.
 */
#include "ulvane/scattering/mdb/element_info_h.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "ulvane/core/serialization/archive.h"

namespace ulvane::scattering::mdb {

namespace sz = core::serialization;

namespace {

// Used by the constructor and by load_table, so new and loaded tables start with the same
// settings. The bucket count can influence iteration order, and that is the order in which
// save_table writes the entries.
template <class T>
std::unordered_map<std::int32_t, T> make_table() {
    std::unordered_map<std::int32_t, T> table(8);
    table.max_load_factor(1.0f);
    return table;
}

// u64 count, then an i32 key and the value of each entry.
template <class T, class SaveValue>
void save_table(sz::output_archive_t& ar, const std::unordered_map<std::int32_t, T>& table, SaveValue save_value) {
    sz::save_value(ar, static_cast<std::uint64_t>(table.size()));
    for (const auto& [key, value] : table) {
        sz::save_value(ar, key);
        save_value(ar, value);
    }
}

// Entries in file order; of a repeated key the first stays. Every value takes at least 4 bytes.
template <class T, class LoadValue>
std::unordered_map<std::int32_t, T> load_table(sz::input_archive_t& ar, LoadValue load_value) {
    auto table = make_table<T>();
    const auto count = sz::load_count(ar, sizeof(std::int32_t) + 4);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto key = sz::load_value<std::int32_t>(ar);
        // The value is read before the insertion is tried, so a repeated key still consumes its
        // bytes and the next key is read from the right place.
        T value{};
        load_value(ar, value);
        table.emplace(key, std::move(value));
    }
    return table;
}

}  // namespace

template <class H>
element_info_h<H>::element_info_h()
    : m_isotope_masses(make_table<float>()),
      m_ion_factors(make_table<sfq_t>()),
      m_isotope_factors(make_table<sf_t>()) {}

// Delegates to the default constructor first, so that the three tables are set up before the names
// are assigned.
template <class H>
element_info_h<H>::element_info_h(std::string name, std::string second_name, std::int32_t atomic_number)
    : element_info_h() {
    m_name = std::move(name);
    m_second_name = std::move(second_name);
    m_atomic_number = atomic_number;
}

// The caller owns the returned object.
template <class H>
element_info_h<H>* element_info_h<H>::clone() const {
    return new element_info_h(*this);
}

template <class H>
std::string element_info_h<H>::get_name() const {
    return m_name;
}

template <class H>
std::string element_info_h<H>::get_second_name() const {
    return m_second_name;
}

template <class H>
std::int32_t element_info_h<H>::get_atomic_number() const {
    return m_atomic_number;
}

template <class H>
float element_info_h<H>::get_isotope_mass(std::int32_t mass_number) const {
    const auto found = m_isotope_masses.find(mass_number);
    // NaN compares unequal even to itself, so callers must detect an unknown isotope with
    // std::isnan and not with ==.
    return found == m_isotope_masses.end() ? std::numeric_limits<float>::quiet_NaN() : found->second;
}

template <class H>
sf_t element_info_h<H>::get_xray_factor() const {
    return m_xray_factor;
}

template <class H>
sfq_t element_info_h<H>::get_ion_factor(std::int32_t charge) const {
    const auto found = m_ion_factors.find(charge);
    return found == m_ion_factors.end() ? sfq_t() : found->second;
}

template <class H>
sf_t element_info_h<H>::get_isotope_factor(std::int32_t mass_number) const {
    // With only isotope 56 stored, 0 and 56 both give its factor and 57 gives an empty handle.
    // With 56 and 57 stored, 0 is an ordinary key and is found only if it was added as such.
    if (mass_number == 0 && m_isotope_factors.size() == 1) return m_isotope_factors.begin()->second;
    const auto found = m_isotope_factors.find(mass_number);
    return found == m_isotope_factors.end() ? sf_t() : found->second;
}

// Registers the charge with an empty handle. get_ion_factor then answers as it does for an absent
// charge, yet adding the same charge again throws.
template <class H>
void element_info_h<H>::add_ion(std::int32_t charge) {
    add_ion(charge, sfq_t());
}

template <class H>
void element_info_h<H>::add_ion(std::int32_t charge, sfq_t factor) {
    if (m_ion_factors.contains(charge)) throw_ulvane_exc("ion " + std::to_string(charge) + " already exists");
    m_ion_factors.emplace(charge, std::move(factor));
}

template <class H>
void element_info_h<H>::add_isotope(std::int32_t mass_number, float mass) {
    add_isotope(mass_number, mass, sf_t());
}

template <class H>
void element_info_h<H>::add_isotope(std::int32_t mass_number, float mass, sf_t factor) {
    if (m_isotope_factors.contains(mass_number))
        throw_ulvane_exc("isotope " + std::to_string(mass_number) + " already exists");
    // An empty factor is not stored, so the single-entry rule of get_isotope_factor counts only
    // isotopes that have a factor. It also lets a first call give the mass and a later one add the
    // factor, the first mass staying.
    if (!factor.empty()) m_isotope_factors.emplace(mass_number, std::move(factor));
    m_isotope_masses.emplace(mass_number, mass);
}

template <class H>
void element_info_h<H>::set_xray_factor(sf_t factor) {
    m_xray_factor = std::move(factor);
}

template <class H>
void element_info_h<H>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_string(ar, m_name);
    sz::save_string(ar, m_second_name);
    sz::save_value(ar, m_atomic_number);
    save_table(ar, m_isotope_masses, [](sz::output_archive_t& out, float mass) { sz::save_value(out, mass); });
    sz::save_sf_t(ar, m_xray_factor);
    save_table(ar, m_ion_factors, sz::save_sfq_t);
    save_table(ar, m_isotope_factors, sz::save_sf_t);
}

// Fields are assigned as they are read, in the order save writes them. Each table is built aside
// by load_table and replaces the old one once its last entry is in.
template <class H>
void element_info_h<H>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_string(ar, m_name);
    sz::load_string(ar, m_second_name);
    sz::load_value(ar, m_atomic_number);
    m_isotope_masses = load_table<float>(ar, [](sz::input_archive_t& in, float& mass) { sz::load_value(in, mass); });
    sz::load_sf_t(ar, m_xray_factor);
    m_ion_factors = load_table<sfq_t>(ar, sz::load_sfq_t);
    m_isotope_factors = load_table<sf_t>(ar, sz::load_sf_t);
}

// The member bodies are in this source file, so another H would need an instantiation of its own
// here and an extern declaration in the header.
template class element_info_h<element_info_t>;

}  // namespace ulvane::scattering::mdb
