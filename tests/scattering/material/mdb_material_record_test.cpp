#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "scattering/material/material_records.h"
#include "scattering/material/mdb_materials.h"
#include "support/dynamic_type.h"
#include "support/round_trip.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/core/serialization/value_records.h"

namespace {

using namespace archive_bytes;
using namespace test_mdb_materials;
namespace fs = std::filesystem;
namespace sz = ulvane::core::serialization;

material_t slice(const material_t& material, std::size_t index) {
    return material_t::make_from_handler(material.getp()->make_slice(index));
}

// What a material answers: SLDs and (1, 1, 0) structure factors for both sources, the (1, 1, 0)
// vector, the magnetic SLD, the flags, the slice count and, for a graded material of
// graded_materials, the position of every slice.
std::vector<double> answers(const material_t& material) {
    const auto& h = *material.getp();
    std::vector<double> out;
    double a, b, c;
    for (const source_t& source : {xrays(), neutrons()}) {
        const std::complex<double> sld = h.get_sld(source);
        h.get_structure_factor(source, 1, 1, 0, &a, &b, &c);
        out.insert(out.end(), {sld.real(), sld.imag(), a, b, c});
    }
    h.get_reciprocal_vector(1, 1, 0, &a, &b, &c);
    out.insert(out.end(), {a, b, c, h.get_magnetic_sld(neutrons()), double(h.is_magnetic()), double(h.is_crystal()),
                           double(h.count_slices())});
    if (h.count_slices() > 1)
        for (int i = 0; i < h.count_slices(); ++i) out.push_back(position_of(slice(material, i)));
    return out;
}

// The test database written to files in a directory of its own and loaded from there, so that
// an archive of a material over it finds the files again.
class mdb_material_record_test : public ::testing::Test {
protected:
    void SetUp() override {
        register_mdb_material_test_classes();
        root = fs::temp_directory_path() / ("ulvane_mdb_material_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        const mdb_t source = make_database();
        source.getp()->save_elements_database((root / "elements.bin").string());
        source.getp()->save_material_database((root / "materials.bin").string());
        db = mdb_t(std::make_unique<mdb::mdbh_h<mdb_t>>());
        db.getp()->load_elements_database("elements.bin", root.string());
        db.getp()->load_material_database((root / "materials.bin").string(), root.string());
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    mdb_t db;
};

TEST_F(mdb_material_record_test, every_material_class_round_trips) {
    graded_materials g(3);
    g.db = db;
    std::vector<material_t> materials{
        amorphous(free_parameter(1.5), free_parameter(-0.5), free_parameter(0.25), true),
        generic_members().make(),
        material_t(std::make_unique<crystal_h>(free_parameter(1.0), free_parameter(2.0), free_parameter(0.5),
                                               free_parameter(3.0), free_parameter(4.0), phase_setting(0.25), cube(5.0),
                                               true)),
        mdb_crystal(db, crystal_record("Si2", 2.329, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}), cube(5.0)),
        fixed_record(db, amorphous_record("w", 1.0, {entry(hydrogen, 2), entry(oxygen, 1)})),
        by_formula(db, "H2O"),
        by_formula<by_formula_sld_h>(db, "SiO2"),
        by_mid_density(db, "water"),
        by_mid_sld(db, "silica"),
    };
    for (const material_t& graded : g.all()) materials.push_back(slice(graded, 1));
    ASSERT_EQ(materials.size(), 18u);
    for (const material_t& material : materials) {
        const std::string name = ulvane::test::dynamic_type(material.getp()).name();
        const material_t back = loaded<material_t>(saved(material), root.string());
        ASSERT_FALSE(back.empty()) << name;
        EXPECT_EQ(ulvane::test::dynamic_type(back.getp()), ulvane::test::dynamic_type(material.getp())) << name;
        EXPECT_EQ(answers(back), answers(material)) << name;
        EXPECT_EQ(members(back).size(), members(material).size()) << name;
    }
}

// A graded material keeps its slice: the loaded functors read the loaded position variable, which
// a copy replaces by its own.
TEST_F(mdb_material_record_test, a_loaded_slice_keeps_its_place) {
    graded_materials g(3);
    g.db = db;
    for (const material_t& graded : g.all()) {
        const material_t back = loaded<material_t>(saved(slice(graded, 1)), root.string());
        EXPECT_EQ(position_of(back), 0.5);
        EXPECT_EQ(position_of(slice(back, 2)), 1.0);
        EXPECT_EQ(position_of(slice(back, 0)), 0.0);
        EXPECT_EQ(position_of(back), 0.5);
    }
}

TEST_F(mdb_material_record_test, a_by_mid_material_finds_its_record_when_loaded) {
    db.getp()->add_record(amorphous_record("brine", 1.1, {entry(hydrogen, 2), entry(oxygen, 1)}));
    const std::string bytes = saved(by_mid_sld(db, "brine"));
    EXPECT_EQ(error_of([&] { loaded<material_t>(bytes, root.string()); }), "Material record not found: brine");
}

// The family record of the database amorphous classes over members X: the material part, the
// database, the record, the two scales and the magnetic SLD (returned), the flag.
template <class X>
std::vector<X> read_family_record(sz::input_archive_t& ar, record_t& record, bool flag) {
    sz::load_class_version<m::abc_material_i>(ar);
    read_constrained_part(ar);
    mdb_t database;
    sz::load_mdb_t(ar, database);
    sz::load_record_t(ar, record);
    std::vector<X> members(3);
    for (X& member : members) sz::load_record(ar, member);
    EXPECT_EQ(sz::load_value<bool>(ar), flag);
    return members;
}

TEST_F(mdb_material_record_test, graded_records_end_with_their_tail) {
    graded_materials g(3);
    g.db = db;
    // By mid with the record's density: the version of its base only, no density member.
    read(saved(slice(g.by_mid_sld(), 1)), [&](sz::input_archive_t& ar) {
        ar.set_directory(root.string());
        read_opening<material_t, m::gradient_mdb_amorphous_by_mid_sld_material_h<material_t>>(
            ar, "gradient_mdb_amorphous_by_mid_sld_material_handler");
        sz::load_class_version<m::abc_mdb_amorphous_record_density_material_h<material_t, real_t>>(ar);
        record_t record;
        read_family_record<real_t>(ar, record, true);
        EXPECT_EQ(record.getp()->get_name(), "water");
        setting_t id, slices;
        sz::load_setting_t(ar, id);
        EXPECT_EQ(id.get_string_value(), "water");
        sz::load_setting_t(ar, slices);
        EXPECT_EQ(slices.get_int_value(), 3);
        EXPECT_EQ(sz::load_value<std::uint64_t>(ar), 1u);
        EXPECT_EQ(sz::load_value<double>(ar), 0.5);
        variable_t position;
        sz::load_variable_t(ar, position);
        EXPECT_EQ(position.value(), 0.5);
        EXPECT_EQ(ar.remaining_bytes(), 0u);
    });
    // The graded amorphous material begins its tail with the position variable.
    read(saved(slice(g.amorphous(), 2)), [&](sz::input_archive_t& ar) {
        read_opening<material_t, m::gradient_amorphous_material_h<material_t>>(ar,
                                                                               "gradient_amorphous_material_handler");
        sz::load_class_version<m::abc_amorphous_material_h<material_t, real_t>>(ar);
        sz::load_class_version<m::abc_material_i>(ar);
        read_constrained_part(ar);
        for (int i = 0; i < 3; ++i) {
            real_t member;
            sz::load_functor_t(ar, member);
            EXPECT_FALSE(member.empty());
        }
        EXPECT_EQ(sz::load_value<bool>(ar), true);
        variable_t position;
        sz::load_variable_t(ar, position);
        EXPECT_EQ(position.value(), 1.0);
        setting_t slices;
        sz::load_setting_t(ar, slices);
        EXPECT_EQ(sz::load_value<std::uint64_t>(ar), 2u);
        EXPECT_EQ(sz::load_value<double>(ar), 1.0);
        EXPECT_EQ(ar.remaining_bytes(), 0u);
    });
}

TEST_F(mdb_material_record_test, the_fixed_record_class_writes_no_density_base_version) {
    mdb_members p;
    p.flag = true;
    read(saved(fixed_record(db, amorphous_record("w", 1.0, {entry(oxygen, 1)}), p)), [&](sz::input_archive_t& ar) {
        ar.set_directory(root.string());
        read_opening<material_t, mdb_amorphous_h>(ar, "mdb_amorphous_material_handler");
        sz::load_class_version<m::abc_mdb_amorphous_material_h<material_t, parameter_t>>(ar);
        record_t record;
        const std::vector<parameter_t> members = read_family_record<parameter_t>(ar, record, true);
        EXPECT_EQ(record.getp()->get_name(), "w");
        EXPECT_EQ(members[2].getp()->get_value(), 0.5);
        parameter_t density;
        sz::load_parameter_t(ar, density);
        EXPECT_EQ(density.getp()->get_value(), 1.0);
        EXPECT_EQ(ar.remaining_bytes(), 0u);
    });
}

// The registered names of the material classes: each family plain and graded.
std::vector<std::string> material_names() {
    std::vector<std::string> names;
    for (const char* family : {"amorphous", "generic", "crystal", "mdb_amorphous", "mdb_amorphous_by_mid_density",
                               "mdb_amorphous_by_mid_sld", "mdb_amorphous_by_formula_density",
                               "mdb_amorphous_by_formula_sld", "mdb_crystal"})
        for (const char* prefix : {"", "gradient_"})
            names.push_back(prefix + std::string(family) + "_material_handler");
    return names;
}

// Default instances are empty: every member handle empty, so any answer but the flags fails (the
// generic material, described by numbers alone, is a crystal too); a graded one has no slice
// count yet.
TEST_F(mdb_material_record_test, registered_names_give_empty_default_instances) {
    for (const std::string& name : material_names()) {
        std::size_t hash = 0;
        const auto created = sz::create_registered(name, hash);
        EXPECT_EQ(sz::registered_name_of(ulvane::test::dynamic_type(created)), name);
        auto* material = dynamic_cast<m::abc_material_i*>(created.get());
        ASSERT_NE(material, nullptr) << name;
        EXPECT_FALSE(material->is_magnetic()) << name;
        EXPECT_EQ(material->is_crystal(), name.find("amorphous") == std::string::npos) << name;
        EXPECT_TRUE(fails_on_empty_handle([&] { material->get_sld(neutrons()); })) << name;
        if (name.starts_with("gradient_"))
            EXPECT_TRUE(fails_on_empty_handle([&] { material->count_slices(); })) << name;
        else
            EXPECT_EQ(material->count_slices(), 1) << name;
    }
}

// A default instance loads back as it was saved and saves the same bytes again: a by-formula or
// by-mid one, saved without its setting, keeps its empty record rather than asking its empty
// database for one, and a graded one's position variable is hidden before the load as after it.
TEST_F(mdb_material_record_test, default_instances_load_back_as_they_were_saved) {
    for (const std::string& name : material_names()) {
        std::size_t hash = 0;
        material_t material;
        material.set_shared(std::shared_ptr<m::abc_material_i>(
            dynamic_cast<m::abc_material_i*>(sz::create_registered(name, hash).release())));
        const std::string bytes = saved(material);
        material_t back;
        ASSERT_NO_THROW(back = loaded<material_t>(bytes, root.string())) << name;
        EXPECT_EQ(ulvane::test::dynamic_type(back.getp()), ulvane::test::dynamic_type(material.getp())) << name;
        EXPECT_TRUE(fails_on_empty_handle([&] { back.getp()->get_sld(neutrons()); })) << name;
        // "Name" and "Notes", then the empty formula or material id and, graded, the slice count.
        std::vector<setting_t> settings;
        back.visit_settings([&](setting_t& setting) { settings.push_back(setting); }, 0);
        const bool keyed = name.find("_by_") != std::string::npos;
        ASSERT_EQ(settings.size(), 2u + (keyed ? 1u + name.starts_with("gradient_") : 0u)) << name;
        for (std::size_t i = 2; i < settings.size(); ++i) EXPECT_TRUE(settings[i].empty()) << name;
        EXPECT_EQ(hex(saved(back)), hex(bytes)) << name;
    }
}

}  // namespace
