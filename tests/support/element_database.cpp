/*
 * Builds small element databases in memory, from the bottom up: factor tables go into elements,
 * and elements and records go into one database handle. Each builder creates the implementation
 * and hands its ownership to the handle it returns. Tests that archive the result register the
 * classes first.
 */
#include "support/element_database.h"

#include <memory>
#include <utility>

#include "ulvane/scattering/mdb/cromermann_h.h"
#include "ulvane/scattering/mdb/element_info_h.h"
#include "ulvane/scattering/mdb/mdb_registration.h"
#include "ulvane/scattering/mdb/mdbh_h.h"
#include "ulvane/scattering/mdb/nsf_const_h.h"
#include "ulvane/scattering/mdb/record_h.h"
#include "ulvane/scattering/mdb/tabulated_sf_h.h"

namespace test_database {

namespace mdb = ulvane::scattering::mdb;

// The database's own handler class has a separate registration call, so archiving a whole database
// takes both.
void register_database_classes() {
    mdb::register_mdb_classes();
    mdb::register_mdb_handler_class();
}

// The arrays run in parallel: re[i] and im[i] belong to energies[i], so all three need the same
// length.
sf_t xray_table(std::vector<double> energies, std::vector<double> re, std::vector<double> im) {
    return sf_t(std::make_unique<mdb::xsf_h<sf_t>>(std::move(energies), std::move(re), std::move(im)));
}

sf_t neutron_table(std::vector<double> energies, std::vector<double> re, std::vector<double> im) {
    return sf_t(std::make_unique<mdb::nsf_h<sf_t>>(std::move(energies), std::move(re), std::move(im)));
}

sf_t constant_neutron(std::complex<double> value) { return sf_t(std::make_unique<mdb::nsf_const_h<sf_t>>(value)); }

// The constant term stands between amplitude and exponent: {10, 16, 5} means 10 exp(-5 s²) + 16,
// and a single coefficient is the constant alone.
sfq_t cromermann(std::vector<double> coefficients) {
    return sfq_t(std::make_unique<mdb::cromermann_h<sfq_t>>(std::move(coefficients)));
}

sf_t constant_xray(double f1, double f2) { return xray_table({100.0, 100000.0}, {f1, f1}, {f2, f2}); }

element_info_t make_element(std::string name, std::string second_name, int z) {
    return element_info_t(
        std::make_unique<mdb::element_info_h<element_info_t>>(std::move(name), std::move(second_name), z));
}

// h refers to the implementation that the handle owns, so what is added through it is in the
// returned element. Ion 0 gives 10 + 16 = 26 at s = 0, equal to Z. Ion 3 is added without a
// factor, and the two isotopes have different factors, so a mix-up between them shows in a result.
element_info_t make_iron() {
    element_info_t iron = make_element("Iron", "Ferrum", 26);
    auto& h = *iron.getp();
    h.set_xray_factor(constant_xray(iron_f1, iron_f2));
    h.add_ion(0, cromermann({10.0, 16.0, 5.0}));
    h.add_ion(3);
    h.add_isotope(54, iron_54_mass, constant_neutron(4.2));
    h.add_isotope(56, iron_56_mass, constant_neutron({10.1, -0.001}));
    return iron;
}

// Ion 0 is the constant 8, equal to Z, and no other ion is added, although the rust record below
// uses oxygen with charge -2.
element_info_t make_oxygen() {
    element_info_t oxygen = make_element("Oxygen", "", 8);
    auto& h = *oxygen.getp();
    h.set_xray_factor(constant_xray(oxygen_f1, oxygen_f2));
    h.add_ion(0, cromermann({8.0}));
    h.add_isotope(16, oxygen_16_mass, constant_neutron(5.803));
    return oxygen;
}

record_t amorphous_record(std::string name, double density, std::vector<element_t> elements) {
    return record_t(std::make_unique<mdb::amorphous_record_h<record_t>>(std::move(name), density, std::move(elements)));
}

record_t crystal_record(std::string name, double density, std::vector<element_t> elements,
                        mdb::unitcell_record_t cell) {
    return record_t(
        std::make_unique<mdb::crystal_record_h<record_t>>(std::move(name), density, std::move(elements), cell));
}

// Elements go in before the records that name them by symbol. Rust has two Fe of charge 3 and
// three O of charge -2, which balance: 2 * 3 - 3 * 2 = 0.
mdb_t make_database() {
    mdb_t database(std::make_unique<mdb::mdbh_h<mdb_t>>());
    auto& h = *database.getp();
    h.add_element("Fe", make_iron());
    h.add_element("O", make_oxygen());
    h.add_record(amorphous_record("rust", 5.24, {element_t("Fe", 3, 0, 1.0f, 2), element_t("O", -2, 0, 1.0f, 3)}));
    // Neutral iron of isotope 56 with a count of 2, which must match the two positions below.
    // Entry i of x, y and z together is site i, giving (0, 0, 0) and (0.5, 0.5, 0.5), the bcc
    // sites.
    element_t sites("Fe", 0, 56, 1.0f, 2);
    sites.x = {0.0f, 0.5f};
    sites.y = {0.0f, 0.5f};
    sites.z = {0.0f, 0.5f};
    h.add_record(crystal_record("iron", 7.874, {sites}));
    return database;
}

}  // namespace test_database
