/*
 * Checks the scattering length density computed from the composition of a material record, and the
 * amorphous materials that get their record directly, from a formula or by name from a database.
 * Expected values are rebuilt from the element data: the summed scattering of the entries,
 * converted to Å, over the volume that their mass fills at the given density. Later tests change
 * densities, keys and the database after construction, to fix what is looked up again, what is
 * shared and which failures leave the material as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "scattering/material/mdb_materials.h"
#include "support/dynamic_type.h"
#include "ulvane/scattering/material/composition_sld.h"

namespace {

using namespace test_mdb_materials;
using ulvane::core::deep_copy;

// Lengths in fm times this, divided by a volume in Å³, give an SLD in Å⁻².
constexpr double fm = 1e-5;                       // Å
// Turns the electron factors f1 and f2 into scattering lengths in fm, the unit in which the
// neutron lengths b are given.
constexpr double electron_radius = 2.8179402894;  // fm

// The cast comes before any sum, so expected masses are added in double; rounding at float
// precision, near 1e-7, would not fit the tolerance of 1e-12 used below.
double mass_of(const element_data& e) { return static_cast<double>(e.mass); }

// Compares each part relative to its expected value. Where that is 0, as for the imaginary neutron
// part, the bound is 0 too and the actual value must be exactly 0. A NaN fails, since it compares
// false with everything.
void expect_relative(std::complex<double> actual, std::complex<double> expected, double tolerance) {
    EXPECT_LE(std::abs(actual.real() - expected.real()), tolerance * std::abs(expected.real())) << actual;
    EXPECT_LE(std::abs(actual.imag() - expected.imag()), tolerance * std::abs(expected.imag())) << actual;
}

TEST(composition_sld, water_at_density_one_has_the_volume_of_its_molar_mass) {
    // 18.015 g/mol at 1 g/cm³ is 18.015 / 6.02214e23 = 2.99146e-23 cm³ per molecule, which is
    // 29.9146 Å³.
    EXPECT_NEAR(m::formula_volume(18.015, 1.0), 29.914606, 5e-7);
    // Through the material: the neutron SLD is Σb / V.
    const material_t water = by_formula(make_database(), "H2O");
    // Solves SLD = Σb / V for V, so the volume used inside the material can be compared with the
    // figure above.
    const double volume = (2 * hydrogen.b + oxygen.b) * fm / water.getp()->get_sld(neutrons()).real();
    EXPECT_NEAR(volume, 29.914606, 5e-7);
}

TEST(composition_sld, neutron_sld_is_the_scattering_length_per_volume) {
    const mdb_t db = make_database();
    const double water_volume = volume(2 * mass_of(hydrogen) + mass_of(oxygen), 1.0);
    expect_relative(by_formula(db, "H2O").getp()->get_sld(neutrons()),
                    {(2 * hydrogen.b + oxygen.b) * fm / water_volume, 0.0}, 1e-12);
    mdb_members at_2329;
    at_2329.density = free_parameter(2.329);
    // The record carries density 1.0, but the material's own density parameter of 2.329 is the one
    // that counts.
    const material_t silicon_material = fixed_record(db, amorphous_record("Si", 1.0, {entry(silicon, 1)}), at_2329);
    const std::complex<double> sld = silicon_material.getp()->get_sld(neutrons());
    expect_relative(sld, {silicon.b * fm / volume(mass_of(silicon), 2.329), 0.0}, 1e-12);
    // A looser check against a figure that does not come from volume(), so an error common to that
    // helper and the material would still show.
    EXPECT_NEAR(sld.real(), 2.072e-6, 1e-9);  // the tabulated SLD of silicon
}

// The X-ray factor of an element is (f1 − i f2) r_e.
TEST(composition_sld, xrays_take_the_electron_factors) {
    const material_t water = by_formula(make_database(), "H2O");
    // The volume is the same as for neutrons; only the sum above it depends on the radiation.
    const double v = volume(2 * mass_of(hydrogen) + mass_of(oxygen), 1.0);
    const std::complex<double> expected((2 * hydrogen.f1 + oxygen.f1) * electron_radius * fm / v,
                                        -(2 * hydrogen.f2 + oxygen.f2) * electron_radius * fm / v);
    expect_relative(water.getp()->get_sld(xrays()), expected, 1e-12);
    EXPECT_NE(water.getp()->get_sld(xrays()), water.getp()->get_sld(neutrons()));
}

TEST(composition_sld, a_source_in_nm_gives_inverse_square_nanometres) {
    const material_t water = by_formula(make_database(), "H2O");
    const std::complex<double> per_a2 = water.getp()->get_sld(neutrons());
    const std::complex<double> per_nm2 = water.getp()->get_sld(neutrons_in_nm());
    // 1 nm is 10 Å, so 1 Å⁻² equals 100 nm⁻².
    EXPECT_DOUBLE_EQ(per_nm2.real(), 100.0 * per_a2.real());
    const material_t silica = by_formula(make_database(), "SiO2");
    // 0.154 nm and 1.54 Å are the same wavelength, so only the unit of the result may differ. The
    // imaginary part is compared here because it is zero for the neutron case above.
    EXPECT_DOUBLE_EQ(silica.getp()->get_sld(make_source(0, 0.154, "nm")).imag(),
                     100.0 * silica.getp()->get_sld(make_source(0, 1.54, "Å")).imag());
}

TEST(composition_sld, repeats_and_occupation_weigh_alike) {
    const mdb_t db = make_database();
    // Two repeats at occupation 0.5 weigh 2 × 0.5 = 1, the same as one full entry. The weight has
    // to enter both the scattering and the mass, or the volumes would differ.
    const material_t halves = fixed_record(db, amorphous_record("x", 1.0, {entry(silicon, 2, 0.5f)}));
    const material_t whole = fixed_record(db, amorphous_record("x", 1.0, {entry(silicon, 1)}));
    for (const source_t& source : {xrays(), neutrons()})
        EXPECT_EQ(halves.getp()->get_sld(source), whole.getp()->get_sld(source));
}

TEST(composition_sld, the_scales_act_on_their_own_parts) {
    const std::complex<double> plain = by_formula(make_database(), "SiO2").getp()->get_sld(xrays());
    // The first two pairs switch off one part and leave the other alone. The third uses different
    // factors, so exchanged scales would show.
    for (const auto& [a, b] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}, std::pair{2.0, 0.5}}) {
        mdb_members p;
        p.re_scale = free_parameter(a);
        p.im_scale = free_parameter(b);
        const std::complex<double> scaled = by_formula(make_database(), "SiO2", p).getp()->get_sld(xrays());
        // Equality can be exact because scaling by 0, 1, 2 or 0.5 adds no rounding.
        EXPECT_EQ(scaled.real(), plain.real() * a);
        EXPECT_EQ(scaled.imag(), plain.imag() * b);
    }
}

// Density 0 is vacuum; a record without entries holds nothing: both scatter nothing, and neither
// is a NaN. Entries without mass have no volume to spread their scattering over.
TEST(composition_sld, vacuum_and_empty_records_give_zero_and_massless_entries_are_refused) {
    mdb_t db = make_database();
    mdb_members vacuum;
    vacuum.density = free_parameter(0.0);
    for (const source_t& source : {xrays(), neutrons()}) {
        // At density 0 the formula has no finite volume, so the result has to be an exact zero
        // rather than a division gone wrong.
        EXPECT_EQ(by_formula(db, "H2O", vacuum).getp()->get_sld(source), std::complex<double>(0.0, 0.0));
        for (const material_t& empty : {fixed_record(db, amorphous_record("nothing", 1.0, {})),
                                        fixed_record(db, amorphous_record("nothing", 0.0, {}), vacuum)})
            EXPECT_EQ(empty.getp()->get_sld(source), std::complex<double>(0.0, 0.0));
    }
    constexpr element_data massless{"Mx", 3, 0.0f, 1.0, 3.0, 0.0};
    // The element must be known to the database, or the read would fail on its lookup instead of
    // on the missing mass.
    db.getp()->add_element(massless.symbol, make_element(massless));
    EXPECT_EQ(error_of([&] {
                  // The density is positive but the mass is 0, so the volume would be 0 and the
                  // SLD a division by zero. The error names the record instead.
                  fixed_record(db, amorphous_record("ghost", 1.0, {entry(massless, 1)})).getp()->get_sld(neutrons());
              }),
              "Composition of 'ghost' scatters but has no mass");
}

TEST(composition_sld, failures_of_database_source_and_record) {
    const mdb_t db = make_database();
    const record_t water = amorphous_record("w", 1.0, {entry(hydrogen, 2), entry(oxygen, 1)});
    EXPECT_EQ(error_of([&] { fixed_record(mdb_t(), water).getp()->get_sld(neutrons()); }),
              "material database has not been initialized");
    // With entries present, the failure arises while the first element is evaluated, so the
    // message carries its symbol.
    EXPECT_EQ(error_of([&] { fixed_record(db, water).getp()->get_sld(source_t()); }),
              "Error while calculating scattering factor for 'H': source has not been initialized or provided");
    // Without entries no element is evaluated, yet the source is still required; its message then
    // comes without a prefix.
    EXPECT_EQ(error_of([&] { fixed_record(db, amorphous_record("e", 1.0, {})).getp()->get_sld(source_t()); }),
              "source has not been initialized or provided");
    EXPECT_EQ(
        error_of([&] {
            fixed_record(db, amorphous_record("u", 1.0, {element_t("U", 0, 0, 1.0f, 1)})).getp()->get_sld(xrays());
        }),
        "Error while calculating scattering factor for 'U': invalid unordered_map<K, T> key");
    EXPECT_TRUE(fails_on_empty_handle([&] { fixed_record(db, record_t()).getp()->get_sld(neutrons()); }));
    // No SLD is asked for here: the record is looked up while the material is being built, so an
    // unknown name fails at once.
    EXPECT_EQ(error_of([&] { by_mid_density(db, "brine"); }), "Material record not found: brine");
    // Positions count from 0: H, 2 and O take 0 to 2, which puts the '!' at 3.
    EXPECT_EQ(error_of([&] { by_formula(db, "H2O!"); }),
              "Invalid formula format: unexpected character '!' at position 3");
}

TEST(mdb_amorphous_material, answers_as_an_amorphous_material_with_its_magnetic_sld) {
    mdb_members p;
    p.flag = false;
    const mdb_t db = make_database();
    for (const material_t& material :
         {fixed_record(db, amorphous_record("w", 1.0, {entry(oxygen, 1)}), p), by_formula(db, "H2O", p),
          by_formula<by_formula_sld_h>(db, "H2O", p), by_mid_density(db, "water", p), by_mid_sld(db, "water", p)}) {
        const auto& h = *material.getp();
        // The magnetic SLD is reported although the flag is false. A plain amorphous material
        // gives 0.0 in that case.
        EXPECT_EQ(h.get_magnetic_sld(source_t()), 0.5);
        EXPECT_FALSE(h.is_magnetic());
        EXPECT_FALSE(h.is_crystal());
        EXPECT_EQ(h.count_slices(), 1);
        double a = -1, b = -1, c = -1;
        h.get_structure_factor(xrays(), 1, 1, 1, &a, &b, &c);
        EXPECT_EQ((std::vector<double>{a, b, c}), (std::vector<double>{0, 0, 0}));
        h.get_reciprocal_vector(1, 0, 0, &a, &b, &c);
        EXPECT_EQ((std::vector<double>{a, b, c}), (std::vector<double>{0, 0, 0}));
        EXPECT_EQ(error_of([&] { h.make_slice(1); }), "Index is out of range");
        const material_t slice = material_t::make_from_handler(h.make_slice(0));
        EXPECT_EQ(ulvane::test::dynamic_type(slice.getp()), typeid(h));
        EXPECT_EQ(slice.getp()->get_sld(neutrons()), h.get_sld(neutrons()));
        // The slice is a new material over the same free parameters, so both lists hold equal
        // identities.
        EXPECT_EQ(members(slice), members(material));
    }
}

TEST(mdb_amorphous_material, members_and_settings_in_order) {
    const mdb_members p;
    const mdb_t db = make_database();
    // There is no density member here, because this class takes the density from the record. The
    // other classes visit theirs last.
    EXPECT_EQ(members(by_mid_sld(db, "water", p)), identities(p.re_scale, p.im_scale, p.magnetic));
    // The first material has an empty record, which is enough for visiting; the record is needed
    // only when an SLD is read.
    for (const material_t& material :
         {fixed_record(db, record_t(), p), by_formula(db, "H2O", p), by_mid_density(db, "water", p)})
        EXPECT_EQ(members(material), identities(p.re_scale, p.im_scale, p.magnetic, p.density));
    const auto setting_names = [](material_t material) {
        std::vector<std::string> names;
        material.visit_settings([&](setting_t& s) { names.push_back(s.getp()->get_name()); }, 0);
        return names;
    };
    EXPECT_EQ(setting_names(fixed_record(db, record_t(), p)), (std::vector<std::string>{"Name", "Notes"}));
    EXPECT_EQ(setting_names(by_formula(db, "H2O", p)), (std::vector<std::string>{"Name", "Notes", "Formula"}));
    // The key that selects the record comes after the two common settings, while a fixed record
    // has no key at all.
    EXPECT_EQ(setting_names(by_mid_sld(db, "water", p)), (std::vector<std::string>{"Name", "Notes", "Material"}));
}

TEST(mdb_amorphous_material, by_mid_sld_follows_the_record_density_and_by_mid_density_its_own) {
    const mdb_t db = make_database();
    const double water_mass = 2 * mass_of(hydrogen) + mass_of(oxygen);
    const double sum = (2 * hydrogen.b + oxygen.b) * fm;
    mdb_members p;
    p.density = free_parameter(0.5);
    // The density of 0.5 in p has no effect here: the water record's own 0.997 is used. The
    // by_mid_density material below uses 0.5, so its SLD is about half as large.
    expect_relative(by_mid_sld(db, "water", p).getp()->get_sld(neutrons()), {sum / volume(water_mass, 0.997), 0.0},
                    1e-12);
    expect_relative(by_mid_density(db, "water", p).getp()->get_sld(neutrons()), {sum / volume(water_mass, 0.5), 0.0},
                    1e-12);
    // A density change needs no new record.
    set(p.density, 1.5);
    expect_relative(by_formula(db, "water", p).getp()->get_sld(neutrons()), {sum / volume(water_mass, 1.5), 0.0},
                    1e-12);
}

TEST(mdb_amorphous_material, a_changed_key_finds_the_record_again_before_users_hear_of_it) {
    const mdb_t db = make_database();
    // The test keeps this handle, so that changing the name later acts on the material built from
    // it.
    const setting_t id = string_setting("Material", "water");
    const material_t material(
        std::make_unique<by_mid_sld_h>(id, db, free_parameter(1.0), free_parameter(1.0), free_parameter(0.0), false));
    const std::complex<double> water = material.getp()->get_sld(neutrons());
    std::vector<std::complex<double>> seen;
    const auto connection =
        material.bind(ulvane::core::state_changed_event, [&] { seen.push_back(material.getp()->get_sld(neutrons())); });
    set(id, std::string("silica"));
    const std::complex<double> silica = by_mid_sld(db, "silica").getp()->get_sld(neutrons());
    // A list of one value also shows that the change was announced only once.
    EXPECT_EQ(seen, std::vector<std::complex<double>>{silica});
    // Guards the check above, which could not tell the old record from the new one if both had the
    // same SLD.
    EXPECT_NE(silica, water);
    // An unknown name is refused from the reaction, and the record stays.
    EXPECT_EQ(error_of([&] { set(id, std::string("brine")); }), "Material record not found: brine");
    // The lookup error leaves set() before the record is replaced, so the material goes on
    // answering for silica.
    EXPECT_EQ(material.getp()->get_sld(neutrons()), silica);
    // The name is text, so a number is refused by its kind and never looked up.
    EXPECT_THROW(set(id, 3.0), std::bad_variant_access);

    const setting_t formula = string_setting("Formula", "H2O");
    const material_t by_formula_material(std::make_unique<by_formula_density_h>(
        formula, db, free_parameter(2.2), free_parameter(1.0), free_parameter(1.0), free_parameter(0.0), false));
    set(formula, std::string("SiO2"));
    mdb_members silica_members;
    silica_members.density = free_parameter(2.2);
    // A changed formula replaces the composition but keeps the density parameter at 2.2, so the
    // result must match the silica record at that same density.
    EXPECT_EQ(by_formula_material.getp()->get_sld(xrays()),
              by_mid_density(db, "silica", silica_members).getp()->get_sld(xrays()));
}

TEST(mdb_amorphous_material, copies_share_database_record_and_key) {
    mdb_t db = make_database();
    const material_t material = by_mid_density(db, "water");
    material_t copy(deep_copy, material);
    EXPECT_EQ(members(copy), members(material));  // free parameters stay shared
    // The database is shared: a record added later is found by the copy's key.
    db.getp()->add_record(amorphous_record("brine", 1.1, {entry(hydrogen, 2), entry(oxygen, 1)}));
    // Holds handles, not values, so setting keys.back() acts on the copy's own key. The key is the
    // last setting visited, after the name and the notes.
    std::vector<setting_t> keys;
    copy.visit_settings([&](setting_t& s) { keys.push_back(s); }, 0);
    set(keys.back(), std::string("brine"));
    EXPECT_EQ(material.getp()->get_sld(neutrons()), copy.getp()->get_sld(neutrons()));
}

}  // namespace
