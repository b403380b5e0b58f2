#pragma once

// The builders of small element databases for the tests and the seed corpus (factors, elements,
// records), the database of iron and oxygen built with them, and the registration the archive
// tests need.
#include <complex>
#include <string>
#include <vector>

#include "ulvane/scattering/mdb/element_info_t.h"
#include "ulvane/scattering/mdb/element_t.h"
#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/mdb/record_t.h"
#include "ulvane/scattering/mdb/sf_t.h"

namespace test_database {

using ulvane::scattering::mdb_t;
using ulvane::scattering::record_t;
using ulvane::scattering::sf_t;
using ulvane::scattering::sfq_t;
using ulvane::scattering::mdb::element_info_t;
using ulvane::scattering::mdb::element_t;

void register_database_classes();

sf_t xray_table(std::vector<double> energies, std::vector<double> re, std::vector<double> im);
sf_t neutron_table(std::vector<double> energies, std::vector<double> re, std::vector<double> im);
sf_t constant_neutron(std::complex<double> value);
// X-ray factors f1 + i f2 constant over 100 eV to 100 keV.
sf_t constant_xray(double f1, double f2);
sfq_t cromermann(std::vector<double> coefficients);

element_info_t make_element(std::string name, std::string second_name, int z);

// X-ray factors constant over 100 eV to 100 keV, so that a factor does not depend on where in
// the table a wavelength falls.
inline constexpr double iron_f1 = 25.0;
inline constexpr double iron_f2 = 3.0;
inline constexpr double oxygen_f1 = 8.0;
inline constexpr double oxygen_f2 = 0.5;
inline constexpr float iron_56_mass = 55.93494f;
inline constexpr float iron_54_mass = 53.93961f;
inline constexpr float oxygen_16_mass = 15.99491f;

// Fe (Z 26): ions 0 (Cromer-Mann 10 exp(-5 s²) + 16) and 3 (none), isotopes 54 (constant 4.2 fm)
// and 56 (constant 10.1 - 0.001i fm). O (Z 8): ion 0 (constant 8), isotope 16 only
// (constant 5.803 fm).
element_info_t make_iron();
element_info_t make_oxygen();

record_t amorphous_record(std::string name, double density, std::vector<element_t> elements);
// A crystal record in the given cell, by default bcc iron's (a cube of edge 2.87 Å).
record_t crystal_record(std::string name, double density, std::vector<element_t> elements,
                        ulvane::scattering::mdb::unitcell_record_t cell = {{2.87, 2.87, 2.87, 90.0, 90.0, 90.0}});

// Fe and O, an amorphous record "rust" (Fe2O3), a crystal record "iron" (Fe at two sites).
mdb_t make_database();

}  // namespace test_database
