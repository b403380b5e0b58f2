#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "scattering/material/mdb_materials.h"
#include "support/dynamic_type.h"

namespace {

using namespace test_mdb_materials;
using test_functors::operator+;
using ulvane::core::deep_copy;

material_t slice(const material_t& material, std::size_t index) {
    return material_t::make_from_handler(material.getp()->make_slice(index));
}

// The value cells of every variable in a material's functors and cell, hidden ones included.
std::set<const double*> cells_of(material_t material) {
    std::set<const double*> cells;
    material.visit_variables([&](variable_t& v) { cells.insert(v.identity()); }, true);
    return cells;
}

std::vector<std::string> setting_names(material_t material) {
    std::vector<std::string> names;
    material.visit_settings([&](setting_t& s) { names.push_back(s.getp()->get_name()); }, 0);
    return names;
}

TEST(gradient_material, sld_one_plus_z_over_three_slices) {
    const graded_materials g(3);
    const material_t material = g.make<m::gradient_amorphous_material_h<material_t>>(constant(1.0) + g.position(),
                                                                                     constant(0.0), real_t(), false);
    EXPECT_EQ(material.getp()->get_sld(source_t()), std::complex<double>(1.0, 0.0));
    std::vector<double> real_parts;
    for (std::size_t i = 0; i < 3; ++i) real_parts.push_back(slice(material, i).getp()->get_sld(source_t()).real());
    EXPECT_EQ(real_parts, (std::vector<double>{1.0, 1.5, 2.0}));
}

TEST(gradient_material, every_class_slices_at_i_over_n_minus_one) {
    const graded_materials g(4);
    for (const material_t& material : g.all()) {
        const auto& h = *material.getp();
        const std::string name = typeid(h).name();
        EXPECT_EQ(h.count_slices(), 4) << name;
        EXPECT_EQ(position_of(material), 0.0) << name;
        EXPECT_EQ(position_of(slice(material, 3)), 1.0) << name;
        EXPECT_EQ(position_of(slice(material, 1)), 1.0 / 3.0) << name;
        EXPECT_EQ(error_of([&] { h.make_slice(4); }), "Index is out of range") << name;
        // Each slice reads a cell of its own.
        const material_t last = slice(material, 2), first = slice(material, 0);
        EXPECT_EQ(position_of(last), 2.0 / 3.0) << name;
        EXPECT_EQ(position_of(first), 0.0) << name;
        EXPECT_EQ(position_of(last), 2.0 / 3.0) << name;
        // A clone of a slice is that slice again, with yet another cell.
        const material_t copy(deep_copy, last);
        EXPECT_EQ(ulvane::test::dynamic_type(copy.getp()), typeid(h)) << name;
        EXPECT_EQ(position_of(copy), 2.0 / 3.0) << name;
        const std::set<const double*> own = cells_of(copy);
        ASSERT_EQ(own.size(), 1u) << name;
        for (const material_t& other : {material, last, first}) EXPECT_NE(cells_of(other), own) << name;
        EXPECT_EQ(slice(copy, 1).getp()->count_slices(), 4) << name;
    }
}

TEST(gradient_material, no_slices_and_one_slice) {
    const graded_materials none(0);
    for (const material_t& material : none.all()) {
        EXPECT_EQ(material.getp()->count_slices(), 0);
        EXPECT_EQ(error_of([&] { material.getp()->make_slice(0); }), "Index is out of range");
    }
    const graded_materials one(1);
    for (const material_t& material : one.all()) EXPECT_EQ(position_of(slice(material, 0)), 0.0);
}

TEST(gradient_material, a_slice_count_of_another_kind_is_refused) {
    graded_materials g(3);
    g.slices = double_setting("Number of slices", 3.0);
    EXPECT_THROW(g.amorphous(), std::bad_variant_access);
}

// The by-formula and by-mid classes listen to the slice count; the others read it at their next
// copy or state change.
TEST(gradient_material, a_new_slice_count_moves_slices_of_the_keyed_classes_at_once) {
    const graded_materials g(3);
    const material_t keyed = slice(g.by_mid_density(), 1);
    material_t plain = slice(g.amorphous(), 1);
    EXPECT_EQ(position_of(keyed), 0.5);
    EXPECT_EQ(position_of(plain), 0.5);
    set(g.slices, 5);
    EXPECT_EQ(position_of(keyed), 0.25);
    EXPECT_EQ(position_of(plain), 0.5);
    std::vector<setting_t> settings;
    plain.visit_settings([&](setting_t& s) { settings.push_back(s); }, 0);
    set(settings.front(), std::string("renamed"));  // "Name": a state change
    EXPECT_EQ(position_of(plain), 0.25);
}

TEST(gradient_material, settings_of_the_keyed_classes_end_with_their_key_and_the_slice_count) {
    const graded_materials g(3);
    const std::vector<std::string> plain{"Name", "Notes"};
    for (const material_t& material : {g.generic(), g.crystal(), g.amorphous(), g.mdb_amorphous(), g.mdb_crystal()})
        EXPECT_EQ(setting_names(material), plain);
    EXPECT_EQ(setting_names(g.by_mid_sld()),
              (std::vector<std::string>{"Name", "Notes", "Material", "Number of slices"}));
    EXPECT_EQ(setting_names(g.by_formula<m::gradient_mdb_amorphous_by_formula_sld_material_h<material_t>>()),
              (std::vector<std::string>{"Name", "Notes", "Formula", "Number of slices"}));
}

// A graded material computes as its family does: here the composition SLD at the density functor.
TEST(gradient_material, database_classes_compute_as_their_family_with_functor_members) {
    const graded_materials g(3);
    const variable_t& z = g.z;
    const real_t density = constant(1.0) + test_functors::probe(z);  // 1 at the top, 2 at the bottom
    material_t water = g.make<m::gradient_mdb_amorphous_by_mid_density_material_h<material_t>>(
        string_setting("Material", "water"), g.db, density, constant(1.0), constant(1.0), g.position(), true);
    const std::complex<double> top = slice(water, 0).getp()->get_sld(neutrons());
    const std::complex<double> bottom = slice(water, 2).getp()->get_sld(neutrons());
    const double sum = (2 * hydrogen.b + oxygen.b) * 1e-5;
    const double mass = 2.0 * hydrogen.mass + oxygen.mass;
    EXPECT_NEAR(top.real(), sum / volume(mass, 1.0), 1e-12 * std::abs(top.real()));
    EXPECT_NEAR(bottom.real(), sum / volume(mass, 2.0), 1e-12 * std::abs(top.real()));
    // The record follows the key on a change.
    std::vector<setting_t> settings;
    water.visit_settings([&](setting_t& s) { settings.push_back(s); }, 0);
    set(settings[2], std::string("silica"));
    EXPECT_NE(water.getp()->get_sld(neutrons()), top);
    EXPECT_EQ(error_of([&] { set(settings[2], std::string("brine")); }), "Material record not found: brine");
}

// Every member of a copy is a clone, the unit cells included (a plain database crystal shares its
// cell).
TEST(gradient_material, copies_clone_every_member) {
    const graded_materials g(3);
    for (const material_t& material : g.all()) {
        const std::vector<std::uint64_t> original = members(material);
        const std::vector<std::uint64_t> copied = members(material_t(deep_copy, material));
        ASSERT_EQ(copied.size(), original.size());
        for (std::size_t i = 0; i < copied.size(); ++i) EXPECT_NE(copied[i], original[i]) << i;
    }
}

// A graded cell over the same position: each slice's reciprocal vector follows its own depth, and
// slicing leaves the material's cell as it was.
TEST(gradient_material, crystal_slices_carry_cells_of_their_own_depth) {
    const graded_materials g(3);
    const real_t edge = constant(4.0) + g.position();  // 4 at the top, 5 at the bottom
    const auto graded_cell = [&] {
        return unitcell_t(
            std::make_unique<gradient_cell_h>(edge, edge, edge, constant(90), constant(90), constant(90)));
    };
    const material_t crystal =
        g.make<m::gradient_crystal_material_h<material_t>>(constant(1.0), constant(2.0), real_t(), constant(3.0),
                                                           constant(4.0), phase_setting(0.25), graded_cell(), false);
    const material_t database_crystal = g.make<m::gradient_mdb_crystal_material_h<material_t>>(
        g.db, crystal_record("Si", 2.329, {{0, 0, 0}}), constant(2.329), constant(1.0), constant(1.0), constant(1.0),
        constant(1.0), constant(0.0), graded_cell(), false);
    const auto gx = [](const material_t& material) {
        double x, y, z;
        material.getp()->get_reciprocal_vector(1, 0, 0, &x, &y, &z);
        return x;
    };
    constexpr double two_pi = 2 * 3.141592653589793;
    for (const material_t& material : {crystal, database_crystal}) {
        const material_t bottom = slice(material, 2), middle = slice(material, 1);
        EXPECT_NEAR(gx(bottom), two_pi / 5.0, 1e-15);
        EXPECT_NEAR(gx(middle), two_pi / 4.5, 1e-15);
        EXPECT_NEAR(gx(material), two_pi / 4.0, 1e-15);
        EXPECT_NEAR(gx(bottom), two_pi / 5.0, 1e-15);
    }
}

std::vector<material_t> visited_slices(const material_t& material) {
    std::vector<material_t> slices;
    material.getp()->visit_slices(
        [&](std::unique_ptr<m::abc_material_i> s) { slices.push_back(material_t::make_from_handler(std::move(s))); });
    return slices;
}

// The slices of one visit read one copy of the material, each at its own depth whatever the order
// of the reads, as make_slice's do; a clone of one is that slice again.
TEST(gradient_material, the_slices_of_a_visit_share_one_copy_and_read_their_own_depths) {
    const graded_materials g(4);
    const real_t edge = constant(4.0) + g.position();  // the reciprocal vector's length follows 1 / (4 + z)
    std::vector<material_t> materials = g.all();
    materials.push_back(g.make<m::gradient_mdb_crystal_material_h<material_t>>(
        g.db, crystal_record("Si", 2.329, {{0, 0, 0}}), constant(2.329), constant(1.0), constant(1.0), constant(1.0),
        constant(1.0), g.position(),
        unitcell_t(std::make_unique<gradient_cell_h>(edge, edge, edge, constant(90), constant(90), constant(90))),
        true));
    const auto gx = [](const material_t& material) {
        double x, y, z;
        material.getp()->get_reciprocal_vector(1, 0, 0, &x, &y, &z);
        return x;
    };
    for (const material_t& material : materials) {
        const auto& h = *material.getp();
        const std::string name = typeid(h).name();
        const std::vector<material_t> slices = visited_slices(material);
        ASSERT_EQ(slices.size(), 4u) << name;
        const std::set<const double*> shared = cells_of(slices[0]);
        EXPECT_EQ(shared.size(), 1u) << name;
        EXPECT_NE(shared, cells_of(material)) << name;
        for (std::size_t i : {3, 0, 2, 1, 3, 0}) {
            const material_t own = slice(material, i);
            EXPECT_EQ(position_of(slices[i]), static_cast<double>(i) / 3.0) << name << " " << i;
            EXPECT_EQ(slices[i].getp()->get_sld(neutrons()), own.getp()->get_sld(neutrons())) << name << " " << i;
            EXPECT_EQ(gx(slices[i]), gx(own)) << name << " " << i;
            EXPECT_EQ(cells_of(slices[i]), shared) << name << " " << i;
        }
        const material_t copy(deep_copy, slices[2]);
        EXPECT_EQ(position_of(slices[1]), 1.0 / 3.0) << name;
        EXPECT_EQ(position_of(copy), 2.0 / 3.0) << name;
        EXPECT_EQ(slices[3].getp()->count_slices(), 4) << name;
    }
    EXPECT_TRUE(visited_slices(graded_materials(0).amorphous()).empty());
}

// The slices of a visit are the sample it cut: a new slice count, which the keyed classes hear at
// once and the others at their next state change, moves none of them.
TEST(gradient_material, the_slices_of_a_visit_keep_their_depths_when_the_count_changes) {
    const graded_materials g(4);
    for (const material_t& material : g.all()) {
        const auto& h = *material.getp();
        const std::vector<material_t> slices = visited_slices(material);
        set(g.slices, 7);
        for (std::size_t i : {3, 0, 2, 1})
            EXPECT_EQ(position_of(slices[i]), static_cast<double>(i) / 3.0) << typeid(h).name() << " " << i;
        set(g.slices, 4);
    }
}

}  // namespace
