#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::scattering::mdb {

// One element entry of a material record: which element (its symbol, the key of the element
// table), isotope and ion, how many atoms, and for crystals where they sit in the cell.
struct element_t {
    element_t() = default;
    // Checks, in this order: repeats >= 1, occupation > 0 (NaN refused), occupation <= 1;
    // ulvane_exc otherwise. The positions start empty.
    element_t(std::string name, std::int32_t charge, std::int32_t isotope, float occupation, std::int32_t repeats);

    std::string name;
    std::int32_t charge = 0;   // 0 for the neutral atom
    std::int32_t isotope = 0;  // mass number, 0 for the natural mixture
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> z;
    float occupation = 1.0f;
    std::int32_t repeats = 1;
};

// The six values of a crystal's unit cell, in one fixed order.
struct unitcell_record_t {
    std::array<double, 6> values{};
};

}  // namespace ulvane::scattering::mdb

namespace ulvane::core::serialization {

// Class version (first time), name, charge, isotope, x, y, z (each a u64 count and f32 values),
// repeats, occupation. Loading runs no checks.
void save_element_t(output_archive_t& ar, const scattering::mdb::element_t& element);
void load_element_t(input_archive_t& ar, scattering::mdb::element_t& element);

// u64 count, then each entry.
void save_vector(output_archive_t& ar, const std::vector<scattering::mdb::element_t>& elements);
void load_vector(input_archive_t& ar, std::vector<scattering::mdb::element_t>& elements);

// Class version (first time), then the six values as f64.
void save_unitcell_record_t(output_archive_t& ar, const scattering::mdb::unitcell_record_t& cell);
void load_unitcell_record_t(input_archive_t& ar, scattering::mdb::unitcell_record_t& cell);

}  // namespace ulvane::core::serialization
