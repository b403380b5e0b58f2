/*
 * Checks the scattering factors themselves, apart from the database: tabulated X-ray and neutron
 * factors, constant neutron lengths and the q-dependent Cromer-Mann sum. A tabulated factor first
 * converts the wavelength to an energy, then interpolates its columns at that energy. The tests
 * therefore take the interpolation and the conversion separately before joining them. Handles are
 * tested when empty, when cloned and after a round trip through an archive, which needs the
 * classes registered beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/archive_bytes.h"
#include "support/dynamic_type.h"
#include "support/element_database.h"
#include "support/error_of.h"
#include "ulvane/scattering/mdb/cromermann_h.h"
#include "ulvane/scattering/mdb/nsf_const_h.h"
#include "ulvane/scattering/mdb/radiation_t.h"
#include "ulvane/scattering/mdb/tabulated_sf_h.h"

namespace {

using namespace test_database;
namespace mdb = ulvane::scattering::mdb;
namespace sz = ulvane::core::serialization;

// A table looked up at the wavelength itself, to check the interpolation apart from the
// conversions of the X-ray and neutron tables.
class energy_table_h : public mdb::abc_sf_h<sf_t> {
public:
    using abc_sf_h::abc_sf_h;
    energy_table_h* clone() const override { return new energy_table_h(*this); }
    // Returning the argument unchanged makes get_value take an energy, so the rows below can name
    // table positions directly.
    double convert_wavelength(double energy) const override { return energy; }
};

// im = 4000 / x is a power law, which log-log interpolation reproduces exactly.
const energy_table_h table({1000.0, 2000.0, 4000.0}, {10.0, 12.0, 11.0}, {4.0, 2.0, 1.0});

TEST(tabulated_factor, interpolates_real_linearly_and_imaginary_log_log) {
    struct row {
        double energy, re, im;
    };
    // At 1500, halfway between two rows, the real part is the mean of 10 and 12. The imaginary
    // part is 4000 / 1500, about 2.667, where a linear rule would give 3. The last two rows fall
    // exactly on table entries, including the final one.
    for (const row& r : {row{1500.0, 11.0, 4000.0 / 1500.0}, row{3000.0, 11.5, 4000.0 / 3000.0}, row{2000.0, 12.0, 2.0},
                         row{4000.0, 11.0, 1.0}}) {
        const std::complex<double> f = table.get_value(r.energy);
        EXPECT_NEAR(f.real(), r.re, 1e-13) << "e = " << r.energy;
        // The table holds positive imaginary values, and get_value returns them negated.
        EXPECT_NEAR(f.imag(), -r.im, 1e-13) << "e = " << r.energy;
    }
}

TEST(tabulated_factor, first_energy_is_inside_the_table) {
    EXPECT_EQ(table.get_value(1000.0), std::complex<double>(10.0, -4.0));
    // Both ends of the table belong to it, and nothing is extrapolated: half a unit outside either
    // end is an error.
    EXPECT_EQ(error_of([] { table.get_value(999.5); }),
              "interpolation error: x value (999.500000)is too small, xmin=1000.000000");
    EXPECT_EQ(error_of([] { table.get_value(4000.5); }),
              "interpolation error: x value (4000.500000) is too large, xmax=4000.000000");
}

TEST(tabulated_factor, refuses_tables_too_short_or_of_unequal_columns) {
    // Construction accepts a table that is too short; the error appears only at the lookup.
    const energy_table_h one_row({1000.0}, {1.0}, {1.0});
    EXPECT_EQ(error_of([&] { one_row.get_value(1000.0); }),
              "scattering factor table of 1 energies, 1 real and 1 imaginary values: a lookup needs at least two "
              "rows of each");
    // The energies and real values would do on their own, so this fails only if the imaginary
    // column is checked as well.
    const energy_table_h short_im({1000.0, 2000.0}, {1.0, 2.0}, {1.0});
    EXPECT_EQ(error_of([&] { short_im.get_value(1500.0); }),
              "scattering factor table of 2 energies, 2 real and 1 imaginary values: a lookup needs at least two "
              "rows of each");
}

TEST(tabulated_factor, xray_and_neutron_energies) {
    const mdb::xsf_h<sf_t> xray;
    // For photons the energy in eV is 12398.4187 divided by the wavelength in ångström: 12398.4187
    // / 1.54 = 8050.92.
    EXPECT_DOUBLE_EQ(xray.convert_wavelength(1.54), 8050.921261889593);
    const auto in_nm = mdb::radiation_t::from_source_values(mdb::xray_radiation, 0.154, "nm");
    EXPECT_DOUBLE_EQ(xray.convert_wavelength(in_nm.wavelength), 8050.921261889593);
    const mdb::nsf_h<sf_t> neutron;
    // For neutrons the energy falls with the square of the wavelength: 0.0818042 / 1.8² =
    // 0.0252482 eV.
    EXPECT_DOUBLE_EQ(neutron.convert_wavelength(1.8), 0.025248210603618555);

    // Tables equal to their energy show where the lookup lands.
    const sf_t identity = xray_table({1000.0, 20000.0}, {1000.0, 20000.0}, {1000.0, 20000.0});
    // With y = x both the linear and the log-log rule give a straight line, so each part returns
    // the converted energy, the imaginary one negated.
    const std::complex<double> f = identity.get_value(1.54);
    EXPECT_NEAR(f.real(), 8050.921261889593, 1e-9);
    EXPECT_NEAR(f.imag(), -8050.921261889593, 1e-9);
}

TEST(radiation, only_nm_is_converted) {
    EXPECT_DOUBLE_EQ(mdb::radiation_t::from_source_values(1, 0.18, "nm").wavelength, 1.8);
    // The unit must be exactly "nm". Other text, even "NM" or a trailing blank, leaves the number
    // as it is, so 0.18 is then taken as ångström.
    for (const char* units : {"", "A", "Angstrom", "NM", "nm "})
        EXPECT_EQ(mdb::radiation_t::from_source_values(1, 0.18, units).wavelength, 0.18) << units;
    EXPECT_EQ(mdb::radiation_t::from_source_values(2, 1.0, "").type, 2);
}

TEST(constant_factor, ignores_the_wavelength) {
    const sf_t b = constant_neutron({5.803, -0.002});
    // A wavelength of 0 has no finite energy, so it also shows that a constant factor does no
    // conversion.
    for (const double wavelength : {0.0, 1.8, 1e6})
        EXPECT_EQ(b.get_value(wavelength), std::complex<double>(5.803, -0.002));
}

// Computes c plus the sum of a·exp(-b·s²) with s = q / 4π, independently of the class under test.
// It runs over a, so b must be at least as long.
double closed_form_cromer_mann(const std::vector<double>& a, double c, const std::vector<double>& b, double q) {
    const double s = q / (4.0 * std::numbers::pi);
    double f = c;
    for (std::size_t i = 0; i < a.size(); ++i) f += a[i] * std::exp(-b[i] * s * s);
    return f;
}

TEST(cromer_mann, against_the_closed_form) {
    const std::vector<double> a{12.2126, 3.13220, 2.01250, 1.16630};
    const std::vector<double> b{0.00570, 9.89330, 28.9975, 0.58260};
    const double c = -11.529;
    // The coefficients come as all a, then c, then all b: n terms take 2n + 1 numbers, here nine
    // for four.
    const sfq_t f0 = cromermann({a[0], a[1], a[2], a[3], c, b[0], b[1], b[2], b[3]});
    // At q = 0 each exponential is 1, so the factor is the plain sum, about 6.9946.
    EXPECT_DOUBLE_EQ(f0.get_value(0.0), a[0] + a[1] + a[2] + a[3] + c);
    for (const double q : {0.5, 2.0, 7.5})
        EXPECT_NEAR(f0.get_value(q), closed_form_cromer_mann(a, c, b, q), 1e-12) << q;

    // A single coefficient is c with no terms, so the factor does not depend on q.
    const sfq_t constant = cromermann({8.0});
    for (const double q : {0.0, 3.0, 100.0}) EXPECT_EQ(constant.get_value(q), 8.0);
    EXPECT_EQ(error_of([] { cromermann({}).get_value(1.0); }), "Cromer-Mann factor without coefficients");
}

TEST(factor_handles, empty_handles_are_unknown_factors) {
    // Caught by hand because the exact type matters as well as the text: a derived exception would
    // pass the catch but fail the typeid check.
    try {
        sf_t().get_value(1.54);
        FAIL() << "no exception";
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_STREQ(error.what(), "scattering factor is unknown");
        EXPECT_EQ(typeid(error), typeid(ulvane::ulvane_exc));
    }
    EXPECT_EQ(error_of([] { sfq_t().get_value(1.0); }), "scattering factor is unknown");
}

TEST(factor_handles, clone_copies_the_table) {
    const sf_t source = xray_table({1000.0, 2000.0}, {1.0, 2.0}, {3.0, 4.0});
    const std::unique_ptr<sf_t> copy(source.clone());
    EXPECT_NE(copy->get_hash_int(), source.get_hash_int());
    // 12398.4187 / 1000 is the wavelength in ångström that corresponds to 1000 eV, the first row
    // of the table.
    EXPECT_EQ(copy->get_value(12398.418743309972 / 1000.0), source.get_value(12398.418743309972 / 1000.0));
    // Cloning an empty handle gives another empty handle, not an error.
    EXPECT_TRUE(std::unique_ptr<sf_t>(sf_t().clone())->empty());
}

class factor_record_test : public ::testing::Test {
protected:
    void SetUp() override { register_database_classes(); }
};

TEST_F(factor_record_test, round_trip_of_every_kind) {
    const sf_t xray = xray_table({1000.0, 2000.0}, {1.0, 2.0}, {3.0, 4.0});
    const sf_t neutron = neutron_table({0.01, 0.1}, {5.0, 6.0}, {0.1, 0.2});
    const sf_t constant = constant_neutron({4.2, -0.5});
    const sfq_t f0 = cromermann({1.0, 2.0, 3.0});
    const auto bytes = archive_bytes::write([&](sz::output_archive_t& ar) {
        sz::save_sf_t(ar, xray);
        sz::save_sf_t(ar, neutron);
        sz::save_sf_t(ar, constant);
        sz::save_sfq_t(ar, f0);
    });
    sf_t xray_back, neutron_back, constant_back;
    sfq_t f0_back;
    archive_bytes::read(bytes, [&](sz::input_archive_t& ar) {
        sz::load_sf_t(ar, xray_back);
        sz::load_sf_t(ar, neutron_back);
        sz::load_sf_t(ar, constant_back);
        sz::load_sfq_t(ar, f0_back);
    });
    // The wavelengths must land inside the tables: 9 Å is about 1378 eV, between 1000 and 2000,
    // and 1.8 Å is about 0.025 eV, between 0.01 and 0.1.
    EXPECT_EQ(xray_back.get_value(9.0), xray.get_value(9.0));
    EXPECT_EQ(neutron_back.get_value(1.8), neutron.get_value(1.8));
    EXPECT_EQ(constant_back.get_value(1.0), constant.get_value(1.0));
    EXPECT_EQ(f0_back.get_value(2.0), f0.get_value(2.0));
    // X-ray and neutron tables differ in their energy conversion, so the concrete class has to
    // survive loading along with the columns.
    EXPECT_EQ(ulvane::test::dynamic_type(xray_back.getp()), typeid(mdb::xsf_h<sf_t>));
    EXPECT_EQ(ulvane::test::dynamic_type(neutron_back.getp()), typeid(mdb::nsf_h<sf_t>));
}

TEST_F(factor_record_test, layout_of_a_constant_and_a_table) {
    using namespace archive_bytes;
    const auto written = write([&](sz::output_archive_t& ar) {
        sz::save_sf_t(ar, constant_neutron({0.5, -1.0}));
        sz::save_sf_t(ar, xray_table({1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}));
    });
    // Writes one double through the archive itself, so the expected bytes follow its own number
    // format and the test pins down the order of fields.
    const auto f64 = [](double v) { return bytes(write([&](sz::output_archive_t& ar) { sz::save_value(ar, v); })); };
    // A constant is stored as its real and imaginary parts, a table as three columns, energies
    // first, each with its own length. The zero in front of the first factor is not repeated for
    // the second.
    const bytes_t expected = cat({u32(0), u32(0x80000001), text("nsf_const_handler"), u32(0), f64(0.5), f64(-1.0),
                                  u32(0x80000002), text("xsf_handler"), u32(0), u64(2), f64(1.0), f64(2.0), u64(2),
                                  f64(3.0), f64(4.0), u64(2), f64(5.0), f64(6.0)});
    EXPECT_EQ(hex(written), hex(as_string(expected)));
}

}  // namespace
