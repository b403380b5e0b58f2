/*
 * Exercises the material database as its callers see it: looking up records and elements, turning
 * a chemical formula into a record, and computing scattering factors and masses. Calls go either
 * through the mdb_t handle or through the handler interface it holds. An element_t entry selects
 * the data: its symbol finds the element, then isotope, charge and radiation pick the factor or
 * mass. Expected failures are compared as exact text through error_of, so rewording a message
 * breaks these tests. The last tests cover the handle itself, when empty and when cloned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/element_database.h"
#include "support/error_of.h"
#include "ulvane/scattering/mdb/mdbh_h.h"
#include "ulvane/scattering/mdb/radiation_t.h"

namespace {

using namespace test_database;
namespace mdb = ulvane::scattering::mdb;

// The classical electron radius, 2.8179402894e-15 m, in ångström. It turns X-ray factors counted
// in electrons into lengths.
constexpr double electron_radius_angstrom = 2.8179402894e-5;
const mdb::radiation_t xrays{mdb::xray_radiation, 1.54};
const mdb::radiation_t neutrons{mdb::neutron_radiation, 1.8};

class mdb_test : public ::testing::Test {
protected:
    // The order matters: members are initialised as declared, and db refers into the handler that
    // database holds. GoogleTest builds a new fixture for each test, so make_database runs again
    // each time.
    mdb_t database = make_database();
    mdb::abc_mdbi_h& db = *database.getp();
};

TEST_F(mdb_test, record_lookup_by_kind_and_name) {
    EXPECT_EQ(db.get_record("rust", mdb::amorphous_record_kind).getp()->get_density(), 5.24);
    EXPECT_EQ(database.get_record("rust").getp()->get_name(), "rust");
    EXPECT_EQ(db.get_record("iron", mdb::crystal_record_kind).getp()->get_density(), 7.874);
    // Iron is stored as a crystal, so asking for it as amorphous fails just as an unknown name
    // would: the kind is part of the search.
    EXPECT_EQ(error_of([&] { db.get_record("iron", mdb::amorphous_record_kind); }), "Material record not found: iron");
    EXPECT_EQ(error_of([&] { db.get_record("iron", 3); }), "Material record not found: iron");
    EXPECT_EQ(db.get_crystal_names(), std::vector<std::string>{"iron"});
    EXPECT_EQ(db.get_amorphous_names(), std::vector<std::string>{"rust"});
    EXPECT_TRUE(db.get_other_names().empty());
}

TEST_F(mdb_test, the_first_of_two_equal_names_is_found) {
    // Adding a name twice is not an error. Both records are listed, but the lookup still gives
    // density 5.24, not the 1.0 of the later one.
    db.add_record(amorphous_record("rust", 1.0, {}));
    EXPECT_EQ(db.get_amorphous_names(), (std::vector<std::string>{"rust", "rust"}));
    EXPECT_EQ(db.get_record("rust", mdb::amorphous_record_kind).getp()->get_density(), 5.24);
}

TEST_F(mdb_test, a_second_element_of_a_symbol_is_ignored) {
    // The oxygen data is filed under "Fe" on purpose: had it replaced the first entry, the name
    // read back would no longer be "Iron".
    db.add_element("Fe", make_oxygen());
    EXPECT_EQ(db.get_element("Fe").getp()->get_name(), "Iron");
    EXPECT_THROW(db.get_element("Xx"), std::out_of_range);
}

// Scattering lengths in ångström are of order 1e-5: they agree to 1e-18 when they agree to 1e-13.
void expect_length(std::complex<double> actual, std::complex<double> expected) {
    EXPECT_NEAR(std::abs(actual - expected), 0.0, 1e-18) << actual << " vs " << expected;
}

TEST_F(mdb_test, xray_factors) {
    expect_length(db.get_forward_scattering_factor(element_t("Fe", 0, 0, 1.0f, 1), xrays),
                  std::complex<double>(iron_f1, -iron_f2) * electron_radius_angstrom);
    // f0(q) = 10 exp(-5 (q / 4π)²) + 16 for the neutral atom; Z = 26.
    for (const double q : {0.0, 1.0, 4.0}) {
        const double s = q / (4.0 * std::numbers::pi);
        const double f0 = 10.0 * std::exp(-5.0 * s * s) + 16.0;
        const std::complex<double> f = db.get_scattering_factor(element_t("Fe", 0, 0, 1.0f, 1), q, xrays);
        // At q = 0 the factor f0 is 10 + 16 = 26, so f0 - 26 vanishes and the forward value
        // remains. At q = 4, s² is about 0.1013 and f0 about 22.03, which lowers the real part by
        // about 3.97 electron radii. The imaginary part does not change with q.
        EXPECT_NEAR(f.real(), (iron_f1 + f0 - 26.0) * electron_radius_angstrom, 1e-18) << q;
        EXPECT_NEAR(f.imag(), -iron_f2 * electron_radius_angstrom, 1e-18) << q;
    }
}

TEST_F(mdb_test, neutron_factors_by_isotope) {
    // Neutron lengths also come back in ångström: 10.1e-5 Å is 10.1 fm.
    expect_length(db.get_forward_scattering_factor(element_t("Fe", 0, 56, 1.0f, 1), neutrons), {10.1e-5, -0.001e-5});
    expect_length(db.get_scattering_factor(element_t("Fe", 0, 54, 1.0f, 1), 3.0, neutrons), 4.2e-5);
    // Oxygen's only isotope answers for the natural mixture.
    expect_length(db.get_forward_scattering_factor(element_t("O", 0, 0, 1.0f, 1), neutrons), 5.803e-5);
    // Iron has data for isotopes 54 and 56 but none for isotope 0, the natural mixture. With more
    // than one isotope none is picked as a substitute, and the missing factor is reported.
    EXPECT_EQ(error_of([&] { db.get_forward_scattering_factor(element_t("Fe", 0, 0, 1.0f, 1), neutrons); }),
              "Error while calculating scattering factor for 'Fe': scattering factor is unknown");
}

TEST_F(mdb_test, other_radiation_scatters_nothing_without_looking_anything_up) {
    const mdb::radiation_t other{2, 1.0};
    // "Xx" is not in the database and looking it up would throw, so a result of zero shows that
    // the radiation type is tested first.
    EXPECT_EQ(db.get_forward_scattering_factor(element_t("Xx", 0, 0, 1.0f, 1), other), 0.0);
    EXPECT_EQ(db.get_scattering_factor(element_t("Xx", 0, 0, 1.0f, 1), 1.0, other), 0.0);
}

TEST_F(mdb_test, failures_name_the_element) {
    EXPECT_EQ(error_of([&] { db.get_forward_scattering_factor(element_t("Xx", 0, 0, 1.0f, 1), xrays); }),
              "Error while calculating scattering factor for 'Xx': invalid unordered_map<K, T> key");
    // Fe{3+} has no Cromer-Mann factor: only the q-dependent factor needs one.
    const element_t ion("Fe", 3, 0, 1.0f, 1);
    EXPECT_NO_THROW(db.get_forward_scattering_factor(ion, xrays));
    EXPECT_EQ(error_of([&] { db.get_scattering_factor(ion, 1.0, xrays); }),
              "Error while calculating scattering factor for 'Fe': scattering factor is unknown");
    // 0.1 Å is 123984 eV, beyond the X-ray table.
    EXPECT_EQ(error_of([&] {
                  // The energy is 12398.418743 / 0.1 = 123984.187433 eV, and the table ends at
                  // 100000. The outer message adds the element to the interpolation error.
                  db.get_forward_scattering_factor(element_t("O", 0, 0, 1.0f, 1), {0, 0.1});
              }),
              "Error while calculating scattering factor for 'O': interpolation error: x value (123984.187433) is too "
              "large, xmax=100000.000000");
}

TEST_F(mdb_test, element_masses) {
    const float ion_mass = db.get_element_mass(element_t("Fe", 2, 56, 1.0f, 1));
    // A charge of +2 means two electrons fewer, about 0.0011 atomic mass units. The expected value
    // is worked out in double and narrowed to float once, because the comparison is exact and
    // rounding at another step could change the last bit.
    EXPECT_EQ(ion_mass, static_cast<float>(static_cast<double>(iron_56_mass) - 2 * 0.000548577990946));
    EXPECT_EQ(db.get_element_mass(element_t("O", -2, 16, 1.0f, 1)),
              static_cast<float>(static_cast<double>(oxygen_16_mass) + 2 * 0.000548577990946));
    EXPECT_EQ(error_of([&] { db.get_element_mass(element_t("Fe", 0, 57, 1.0f, 1)); }),
              "unknown isotope 57 of element 'Fe'");
    // An unknown symbol leaves the mass function as a plain std::out_of_range, without the element
    // name that the scattering factors put in front.
    EXPECT_THROW(db.get_element_mass(element_t("Xx", 0, 0, 1.0f, 1)), std::out_of_range);
}

// Repeats come before occupation here, whereas the element_t constructor takes occupation first.
// Swapping the two in a row would still compile.
struct entry_row {
    std::string name;
    int charge, isotope, repeats;
    float occupation;
};

void expect_entries(const record_t& record, const std::vector<entry_row>& expected) {
    const auto entries = record.getp()->get_elements();
    // A size mismatch leaves this helper at once, so the loop cannot index past expected. The
    // calling test carries on.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name) << i;
        EXPECT_EQ(entries[i].charge, expected[i].charge) << i;
        EXPECT_EQ(entries[i].isotope, expected[i].isotope) << i;
        EXPECT_EQ(entries[i].repeats, expected[i].repeats) << i;
        EXPECT_FLOAT_EQ(entries[i].occupation, expected[i].occupation) << i;
        // Entries made from a formula carry no atom positions.
        EXPECT_TRUE(entries[i].x.empty() && entries[i].y.empty() && entries[i].z.empty()) << i;
    }
}

TEST_F(mdb_test, formula_records) {
    const record_t water = database.make_formula_record("H2O", 1.0);
    EXPECT_EQ(water.getp()->get_name(), "H2O");
    EXPECT_EQ(water.getp()->get_density(), 1.0);
    EXPECT_EQ(water.getp()->get_kind(), mdb::amorphous_record_kind);
    expect_entries(water, {{"H", 0, 0, 2, 1.0f}, {"O", 0, 0, 1, 1.0f}});
    // Making a formula record does not add it to the database. The next check shows that equal
    // formulas still give separate record objects.
    EXPECT_EQ(db.get_amorphous_names(), std::vector<std::string>{"rust"});
    EXPECT_NE(database.make_formula_record("H2O", 1.0).get_hash_int(), water.get_hash_int());

    // The isotope stands in square brackets, the charge in braces and the count last. Trailing
    // blanks are accepted.
    expect_entries(db.make_formula_record("Fe[56]{3+}2O3   ", 5.0), {{"Fe", 3, 56, 2, 1.0f}, {"O", 0, 0, 3, 1.0f}});
    // Repeated symbols are neither merged nor reordered: HOH keeps three entries.
    expect_entries(db.make_formula_record("HOH", 1.0),
                   {{"H", 0, 0, 1, 1.0f}, {"O", 0, 0, 1, 1.0f}, {"H", 0, 0, 1, 1.0f}});
}

TEST_F(mdb_test, a_record_name_is_taken_before_parsing) {
    // The "!" could not be parsed as a formula, and the deuterium entry can only come from this
    // record. The new record takes its entries from here but its density, 0.9, from the call.
    db.add_record(amorphous_record("my water!", 1.0, {element_t("H", 0, 2, 1.0f, 2), element_t("O", 0, 0, 1.0f, 1)}));
    const record_t record = db.make_formula_record("my water!", 0.9);
    EXPECT_EQ(record.getp()->get_density(), 0.9);
    expect_entries(record, {{"H", 0, 2, 2, 1.0f}, {"O", 0, 0, 1, 1.0f}});
}

TEST_F(mdb_test, counts_become_repeats_times_occupation) {
    // A count becomes the next whole number of repeats, with the occupation making up the
    // difference. Halving H2O gives H 1, stored as 1 x 1, and O 0.5, stored as 1 x 0.5.
    expect_entries(db.make_formula_record("(H2O)0.5", 1.0), {{"H", 0, 0, 1, 1.0f}, {"O", 0, 0, 1, 0.5f}});
    // 2.5 rounds up to 3 repeats, and 2.5 / 3 brings the product back to 2.5. Occupation thus
    // stays within the limit of 1 that element_t enforces.
    expect_entries(db.make_formula_record("Fe2.5O", 1.0), {{"Fe", 0, 0, 3, 2.5f / 3.0f}, {"O", 0, 0, 1, 1.0f}});
    expect_entries(db.make_formula_record("(H2O)1.5Ca0.25", 1.0),
                   {{"H", 0, 0, 3, 1.0f}, {"O", 0, 0, 2, 0.75f}, {"Ca", 0, 0, 1, 0.25f}});
}

TEST_F(mdb_test, formula_errors) {
    struct row {
        std::string formula, error;
    };
    // Positions count bytes from zero, so the two-byte "ö" is reported by its first byte. The
    // explicit length 5 keeps the text after the embedded NUL; without it the string would end at
    // a valid "H2O". The last row is the largest 32-bit int, which is still accepted.
    for (const row& r :
         {row{"H2O)", "Invalid formula format: unexpected character ')' at position 3"},
          row{std::string("H2O\0H", 5), "Invalid formula format: unexpected character '\\x00' at position 3"},
          row{"H2O\x7f", "Invalid formula format: unexpected character '\\x7f' at position 3"},
          row{"Fe \xc3\xb6", "Invalid formula format: unexpected character '\\xc3' at position 3"},
          row{"", "Invalid formula format: no elements found in ''"},
          row{"   ", "Invalid formula format: no elements found in '   '"},
          row{"H0", "Invalid formula format: count of 'H' is 0.000000"},
          row{"H3000000000", "Invalid formula format: count of 'H' (3000000000.000000) exceeds 2147483647"},
          row{"H2147483647", "<no exception>"}})
        EXPECT_EQ(error_of([&] { db.make_formula_record(r.formula, 1.0); }), r.error) << r.formula;
}

TEST(mdb_handle, an_empty_database_is_not_initialized) {
    const mdb_t empty;
    EXPECT_EQ(error_of([&] { empty.get_record("rust"); }), "material database has not been initialized");
    EXPECT_EQ(error_of([&] { empty.make_formula_record("H2O", 1.0); }), "material database has not been initialized");
}

TEST(mdb_handle, clone_keeps_the_records) {
    const mdb_t source = make_database();
    const std::unique_ptr<mdb_t> copy(source.clone());
    auto& h = *copy->getp();
    EXPECT_EQ(h.get_amorphous_names(), std::vector<std::string>{"rust"});
    // Copying a record gives it a new hash, so equal hashes mean that the clone shares its records
    // with the source.
    EXPECT_EQ(h.get_record("iron", mdb::crystal_record_kind).get_hash_int(),
              source.getp()->get_record("iron", mdb::crystal_record_kind).get_hash_int());
    EXPECT_EQ(h.get_element_mass(element_t("Fe", 0, 54, 1.0f, 1)), iron_54_mass);
    // Its element records are its own.
    h.get_element("Fe").getp()->add_isotope(57, 56.935f);
    EXPECT_EQ(h.get_element_mass(element_t("Fe", 0, 57, 1.0f, 1)), 56.935f);
    EXPECT_EQ(error_of([&] { source.getp()->get_element_mass(element_t("Fe", 0, 57, 1.0f, 1)); }),
              "unknown isotope 57 of element 'Fe'");
    h.clear_material_database();
    EXPECT_EQ(source.getp()->get_amorphous_names(), std::vector<std::string>{"rust"});
}

}  // namespace
