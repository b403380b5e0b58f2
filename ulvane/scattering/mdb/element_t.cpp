/*
 * Builds element entries from checked values and moves them, along with unit cells, to and from an
 * archive. Each save function has a load twin that handles the same fields in the same order, so a
 * change to one needs the same change in the other. The vector functions repeat the single-entry
 * ones, and the three position arrays share save_floats and load_floats.
 */
#include "ulvane/scattering/mdb/element_t.h"

#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/mdb/sequence_record.h"

namespace ulvane::scattering::mdb {

element_t::element_t(std::string name, std::int32_t charge, std::int32_t isotope, float occupation,
                     std::int32_t repeats)
    : name(std::move(name)), charge(charge), isotope(isotope), occupation(occupation), repeats(repeats) {
    if (repeats < 1) throw_ulvane_exc("number of repeats of the element == 0");
    // Written as a negation because every comparison with NaN is false: a plain test for <= 0
    // would let NaN through.
    if (!(occupation > 0.0f)) throw_ulvane_exc("occupation of the element <= 0");
    if (occupation > 1.0f) throw_ulvane_exc("occupation of the element > 1");
}

}  // namespace ulvane::scattering::mdb

namespace ulvane::core::serialization {

using scattering::mdb::element_t;
using scattering::mdb::unitcell_record_t;

namespace {

// The values go out as one block of raw bytes after the count, so an empty vector writes the count
// alone.
void save_floats(output_archive_t& ar, const std::vector<float>& values) {
    save_value(ar, static_cast<std::uint64_t>(values.size()));
    ar.saveBinary(values.data(), values.size() * sizeof(float));
}

// Reads into a local vector, so the old values stay in place if reading throws.
void load_floats(input_archive_t& ar, std::vector<float>& values) {
    std::vector<float> loaded;
    load_raw_sequence(ar, load_count(ar, sizeof(float)), loaded);
    values = std::move(loaded);
}

}  // namespace

void save_element_t(output_archive_t& ar, const element_t& element) {
    save_class_version<element_t>(ar);
    save_string(ar, element.name);
    save_value(ar, element.charge);
    save_value(ar, element.isotope);
    save_floats(ar, element.x);
    save_floats(ar, element.y);
    save_floats(ar, element.z);
    // Repeats come before occupation here, the reverse of their order in the struct; the file
    // order is the one to keep.
    save_value(ar, element.repeats);
    save_value(ar, element.occupation);
}

void load_element_t(input_archive_t& ar, element_t& element) {
    load_class_version<element_t>(ar);
    load_string(ar, element.name);
    load_value(ar, element.charge);
    load_value(ar, element.isotope);
    load_floats(ar, element.x);
    load_floats(ar, element.y);
    load_floats(ar, element.z);
    load_value(ar, element.repeats);
    load_value(ar, element.occupation);
}

void save_vector(output_archive_t& ar, const std::vector<element_t>& elements) {
    scattering::mdb::save_sequence(ar, elements, save_element_t);
}

// The minimum adds up to 48 bytes, reached by an entry with an empty name and no positions. A
// field added to the record should be added to this sum too.
void load_vector(input_archive_t& ar, std::vector<element_t>& elements) {
    // An entry is at least its name length, charge, isotope, three counts, repeats and occupation.
    scattering::mdb::load_sequence(ar, elements, 8 + 4 + 4 + 3 * 8 + 4 + 4, load_element_t);
}

void save_unitcell_record_t(output_archive_t& ar, const unitcell_record_t& cell) {
    save_class_version<unitcell_record_t>(ar);
    for (const double value : cell.values) save_value(ar, value);
}

// The array has a fixed length of six, so no count is stored or read.
void load_unitcell_record_t(input_archive_t& ar, unitcell_record_t& cell) {
    load_class_version<unitcell_record_t>(ar);
    for (double& value : cell.values) load_value(ar, value);
}

}  // namespace ulvane::core::serialization
