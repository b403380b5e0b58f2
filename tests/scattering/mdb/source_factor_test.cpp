#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <string>

#include "scattering/source/sources.h"
#include "support/element_database.h"
#include "support/error_of.h"
#include "ulvane/scattering/mdb/element_info_h.h"
#include "ulvane/scattering/mdb/mdbh_h.h"

namespace {

using namespace test_database;
using test_sources::make_source;
using test_sources::source_t;
namespace mdb = ulvane::scattering::mdb;

// The constants by which wavelengths in ångström become table energies: hc in eV·m and h²/2mₙ
// (the neutron mass) in eV·Å².
constexpr double hc = 1.2398418743309972e-6;
constexpr double neutron_energy_constant = 0.08180420235572412;
constexpr double electron_radius_angstrom = 2.8179402894e-5;
constexpr double femtometre_in_angstrom = 1e-5;

double xray_energy(double angstrom) { return hc / (angstrom * 1e-10); }
double neutron_energy(double angstrom) { return neutron_energy_constant / (angstrom * angstrom); }

// An element whose X-ray and neutron tables equal their energy, so that a factor shows where
// the lookup landed. Its Cromer-Mann factor is Z, so that the q-dependent X-ray factor is the
// forward one.
element_info_t make_probe_element() {
    element_info_t probe(std::make_unique<mdb::element_info_h<element_info_t>>("Probe", "", 1));
    auto& h = *probe.getp();
    h.set_xray_factor(xray_table({1000.0, 20000.0}, {1000.0, 20000.0}, {1000.0, 20000.0}));
    h.add_ion(0, cromermann({1.0}));
    h.add_isotope(1, 1.0f, neutron_table({0.001, 1.0}, {0.001, 1.0}, {0.001, 1.0}));
    return probe;
}

class source_factor_test : public ::testing::Test {
protected:
    void SetUp() override { db.add_element("Ee", make_probe_element()); }

    mdb_t database = make_database();
    mdb::abc_mdbi_h& db = *database.getp();
    const element_t entry{"Ee", 0, 0, 1.0f, 1};
};

void expect_relative(std::complex<double> actual, std::complex<double> expected) {
    EXPECT_NEAR(std::abs(actual - expected) / std::abs(expected), 0.0, 1e-14) << actual << " vs " << expected;
}

TEST(lookup_energy, from_the_constants) {
    EXPECT_DOUBLE_EQ(xray_energy(1.54), 8050.921261889593);
    EXPECT_DOUBLE_EQ(neutron_energy(1.8), 0.025248210603618555);
}

// The same source in ångström and in "nm" looks the tables up at the same energy: X-ray factors
// are f1 − i f2 in electron radii, neutron factors b' − i b'' in femtometres.
TEST_F(source_factor_test, lookup_energy_in_angstrom_and_nm) {
    struct row {
        int kind;
        double angstrom;
        double energy;
        double unit;
    };
    for (const row& r : {row{0, 1.54, xray_energy(1.54), electron_radius_angstrom},
                         row{1, 1.8, neutron_energy(1.8), femtometre_in_angstrom}}) {
        const std::complex<double> expected = std::complex<double>(r.energy, -r.energy) * r.unit;
        for (const source_t& source :
             {make_source(r.kind, r.angstrom, "A"), make_source(r.kind, r.angstrom / 10, "nm")}) {
            expect_relative(db.get_forward_scattering_factor(entry, source), expected);
            expect_relative(db.get_scattering_factor(entry, 2.0, source), expected);
        }
    }
}

TEST_F(source_factor_test, the_seams_agree_with_the_radiation_forms) {
    const source_t source = make_source(0, 1.54, "A");
    const element_t iron("Fe", 0, 0, 1.0f, 1);
    const mdb::radiation_t radiation = mdb::radiation_of(source);
    EXPECT_EQ(radiation.type, 0);
    EXPECT_EQ(radiation.wavelength, 1.54);
    EXPECT_EQ(db.get_forward_scattering_factor(iron, source), db.get_forward_scattering_factor(iron, radiation));
    EXPECT_EQ(db.get_scattering_factor(iron, 3.0, source), db.get_scattering_factor(iron, 3.0, radiation));
}

TEST_F(source_factor_test, an_empty_source_fails_as_the_element_factor) {
    const std::string message =
        "Error while calculating scattering factor for 'Ee': source has not been "
        "initialized or provided";
    EXPECT_EQ(error_of([&] { db.get_forward_scattering_factor(entry, source_t()); }), message);
    EXPECT_EQ(error_of([&] { db.get_scattering_factor(entry, 1.0, source_t()); }), message);
}

TEST_F(source_factor_test, another_kind_scatters_nothing_without_a_lookup) {
    const source_t other = make_source(2, 1.54, "A");
    const element_t unknown("Xx", 0, 0, 1.0f, 1);
    EXPECT_EQ(db.get_forward_scattering_factor(unknown, other), 0.0);
    EXPECT_EQ(db.get_scattering_factor(unknown, 1.0, other), 0.0);
}

}  // namespace
