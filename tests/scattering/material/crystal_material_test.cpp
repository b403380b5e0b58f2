/*
 * Checks two kinds of crystal material: one that hands back stored numbers for its scattering
 * length density and structure factors, and one that computes them from a database record, the
 * atom positions in it and the source. Small structs gather the parameter handles, build a
 * material from them, and the tests then query its handler through getp(). Copied handles refer to
 * the same object, so the tests compare identities to see which members a material or a clone
 * shares. Expected structure factors are worked out by hand as a phase sum times a scattering
 * length over a volume, and come back as two magnitudes and a phase in units of π.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "scattering/material/mdb_materials.h"

namespace {

using namespace test_mdb_materials;
using std::numbers::pi;
using ulvane::core::deep_copy;

constexpr double fm = 1e-5;                       // Å
constexpr double electron_radius = 2.8179402894;  // fm

using triple = std::array<double, 3>;

// The slots start at -1, which no magnitude can take, so a magnitude the handler leaves unwritten
// cannot pass for a computed zero.
triple structure_factor(const material_t& material, const source_t& source, int h, int k, int l) {
    triple out{-1.0, -1.0, -1.0};
    material.getp()->get_structure_factor(source, h, k, l, &out[0], &out[1], &out[2]);
    return out;
}

triple reciprocal_vector(const material_t& material, int h, int k, int l) {
    triple out{-1.0, -1.0, -1.0};
    material.getp()->get_reciprocal_vector(h, k, l, &out[0], &out[1], &out[2]);
    return out;
}

// The tolerance scales with the expected value, so an expected 0 would demand exact equality.
// Zeros are therefore compared with EXPECT_EQ or with an absolute EXPECT_NEAR.
void expect_near_relative(double actual, double expected, double tolerance) {
    EXPECT_NEAR(actual, expected, tolerance * std::abs(expected));
}

// A crystal with the numbers of a generic material, SLD (1, 2), magnitudes 3 and 4 with phase
// 0.25, in a cube of edge 5.
struct crystal_members : generic_members {
    unitcell_t cell = cube(5.0);

    material_t make() const {
        return material_t(
            std::make_unique<crystal_h>(sld_re, sld_im, magnetic_sld, sf_re, sf_im, sf_phase, cell, magnetic));
    }
};

TEST(crystal_material, numbers_for_every_reflection_and_the_cell_for_the_vector) {
    const crystal_members p;
    const material_t crystal = p.make();
    const auto& h = *crystal.getp();
    // The stored numbers ignore the source, so even an empty source_t is accepted and "nm" brings
    // no factor of 100.
    for (const source_t& source : {source_t(), xrays(), neutrons_in_nm()}) {
        EXPECT_EQ(h.get_sld(source), std::complex<double>(1.0, 2.0));
        for (const auto& [k, l] : {std::pair{0, 0}, std::pair{3, -2}})
            EXPECT_EQ(structure_factor(crystal, source, 1, k, l), (triple{3.0, 4.0, 0.25}));
    }
    const triple g = reciprocal_vector(crystal, 1, 0, 0);
    // For a cube the reciprocal vector of (1, 0, 0) is 2π/a along x, here 2π/5 ≈ 1.257.
    EXPECT_NEAR(g[0], 2 * pi / 5, 1e-15);
    EXPECT_NEAR(g[1], 0.0, 1e-15);
    EXPECT_NEAR(g[2], 0.0, 1e-15);
    EXPECT_TRUE(h.is_crystal());
    EXPECT_EQ(h.count_slices(), 1);
    EXPECT_EQ(error_of([&] { h.make_slice(1); }), "Index is out of range");
    // No magnetic member: 0 whatever the flag; a member counts whatever the flag.
    EXPECT_EQ(h.get_magnetic_sld(source_t()), 0.0);
    crystal_members magnetic = p;
    // This replaces the handle in the copy only; p and the crystal built from it still have no
    // magnetic member.
    magnetic.magnetic_sld = free_parameter(0.5);
    EXPECT_EQ(magnetic.make().getp()->get_magnetic_sld(source_t()), 0.5);
    magnetic.magnetic = true;
    EXPECT_TRUE(magnetic.make().getp()->is_magnetic());
    EXPECT_FALSE(h.is_magnetic());
}

TEST(crystal_material, members_in_order_the_phase_is_not_a_setting) {
    crystal_members p;
    EXPECT_EQ(members(p.make()), identities(p.sld_re, p.sld_im, p.sf_re, p.sf_im, p.cell));
    p.magnetic_sld = free_parameter(0.5);
    // An absent magnetic member is skipped rather than listed as empty. When present it goes
    // before the cell, so the cell stays last, which the clone test relies on.
    EXPECT_EQ(members(p.make()), identities(p.sld_re, p.sld_im, p.sf_re, p.sf_im, p.magnetic_sld, p.cell));
    int settings = 0;
    p.make().visit_settings([&](setting_t&) { ++settings; }, 0);
    EXPECT_EQ(settings, 2);  // Name and Notes
    // The phase is read when asked for.
    const material_t crystal = p.make();
    set(p.sf_phase, 0.75);
    // The material holds the same setting object as p, so a value set after construction shows up
    // in the next query.
    EXPECT_EQ(structure_factor(crystal, source_t(), 1, 0, 0)[2], 0.75);
    // The text "0.25" is not parsed into a number; reading it as one fails on the variant.
    p.sf_phase = string_setting("Structure factor phase", "0.25");
    EXPECT_THROW(structure_factor(p.make(), source_t(), 1, 0, 0), std::bad_variant_access);
}

TEST(crystal_material, a_clone_has_a_cell_of_its_own_over_the_same_lattice_parameters) {
    const crystal_members p;
    const material_t crystal = p.make();
    material_t copy(deep_copy, crystal);
    const std::vector<std::uint64_t> original = members(crystal), copied = members(copy);
    // Fatal on mismatch, because the end() - 1 and back() below need a non-empty list.
    ASSERT_EQ(copied.size(), 5u);
    EXPECT_EQ(std::vector(copied.begin(), copied.end() - 1), std::vector(original.begin(), original.end() - 1));
    EXPECT_NE(copied.back(), identity(p.cell));
    std::vector<unitcell_t> cells;
    // The cloned cell is a new object, so it has to be fetched from the copy before its own
    // members can be compared with those of the original cell.
    copy.visit_entities(
        [&](material_t::entity_interface_type* e) {
            if (auto* cell = dynamic_cast<unitcell_t*>(e)) cells.push_back(*cell);
        },
        1);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(members(cells[0]), members(p.cell));
}

// Two silicon atoms in a cube of edge 5 at 2.329 g/cm³: the formula unit is the cell's two atoms.
struct two_atoms {
    mdb_t db = make_database();
    // The normalising volume follows from mass and density, not from the cube. With an atomic mass
    // near 28.09 it is about 40 Å³, while the cube has 125 Å³ and serves for the reciprocal
    // vector.
    double volume = test_mdb_materials::volume(2.0 * silicon.mass, 2.329);

    material_t at(std::array<float, 3> second, const mdb_crystal_members& p = {}) const {
        return mdb_crystal(db, crystal_record("Si2", 2.329, {{0, 0, 0}, second}), cube(5.0), p);
    }
};

TEST(mdb_crystal_material, body_centred_atoms_cancel_the_odd_reflections) {
    const two_atoms cell;
    const material_t bcc = cell.at({0.5f, 0.5f, 0.5f});
    for (const source_t& source : {xrays(), neutrons()}) {
        // The phase sum is 1 + e^{−iπ} = 0. In floating point the sine of π leaves a residue near
        // 1e-16 of one atom's term, hence a tiny absolute tolerance instead of exact zero.
        const triple odd = structure_factor(bcc, source, 1, 0, 0);
        EXPECT_NEAR(odd[0], 0.0, 1e-20);
        EXPECT_NEAR(odd[1], 0.0, 1e-20);
    }
    // Neutron factors do not depend on q: (1, 1, 0) is in phase like (0, 0, 0).
    const triple forward = structure_factor(bcc, neutrons(), 0, 0, 0);
    // The second atom's phase is 2π(0.5 + 0.5) = 2π, a full turn, so both atoms add up as in the
    // forward direction.
    const triple even = structure_factor(bcc, neutrons(), 1, 1, 0);
    expect_near_relative(forward[0], 2 * silicon.b * fm / cell.volume, 1e-12);
    expect_near_relative(even[0], forward[0], 1e-12);
    EXPECT_EQ(even[1], 0.0);
    EXPECT_EQ(forward[1], 0.0);
}

// Atoms at 0 and a/4 along x: the (1, 0, 0) phase sum is 1 + e^{−iπ/2} = 1 − i.
TEST(mdb_crystal_material, quarter_shift_gives_the_hand_computed_magnitudes_and_phase) {
    const two_atoms cell;
    const material_t crystal = cell.at({0.25f, 0.0f, 0.0f});
    const triple neutron = structure_factor(crystal, neutrons(), 1, 0, 0);
    // The factor √2 is |1 − i|.
    expect_near_relative(neutron[0], std::sqrt(2.0) * silicon.b * fm / cell.volume, 1e-12);
    EXPECT_EQ(neutron[1], 0.0);
    EXPECT_NEAR(neutron[2], -0.25, 1e-15);  // arg(1 − i) / π; the imaginary sum is zero
    // X-rays: F' = f1 r_e (1 − i) / V at angle −π/4, F'' = −f2 r_e (1 − i) / V at 3π/4.
    const triple xray = structure_factor(crystal, xrays(), 1, 0, 0);
    expect_near_relative(xray[0], std::sqrt(2.0) * silicon.f1 * electron_radius * fm / cell.volume, 1e-12);
    expect_near_relative(xray[1], std::sqrt(2.0) * silicon.f2 * electron_radius * fm / cell.volume, 1e-12);
    // The phase is the angle of F' minus that of F'', over π: −1/4 − 3/4 = −1. The equivalent +1
    // would fail here.
    EXPECT_NEAR(xray[2], -1.0, 1e-15);
    // The scales multiply the magnitudes, a source in "nm" gives them ×100; the phase stays.
    mdb_crystal_members p;
    p.sf_re_scale = free_parameter(2.0);
    p.sf_im_scale = free_parameter(0.5);
    const triple scaled = structure_factor(cell.at({0.25f, 0.0f, 0.0f}, p), xrays(), 1, 0, 0);
    // Exact comparison works because scaling by 2 and 0.5 only changes the binary exponent.
    EXPECT_EQ(scaled, (triple{xray[0] * 2.0, xray[1] * 0.5, xray[2]}));
    const triple in_nm = structure_factor(crystal, neutrons_in_nm(), 1, 0, 0);
    // A length over a volume is an inverse area, and 1 Å⁻² is 100 nm⁻².
    EXPECT_EQ(in_nm, (triple{100.0 * neutron[0], 100.0 * neutron[1], neutron[2]}));
}

TEST(mdb_crystal_material, one_atom_at_the_origin_is_in_phase_for_every_reflection) {
    constexpr element_data absorbing{"Xa", 5, 10.0f, 5.3, 5.0, 0.1, 0.2};  // b with Im b > 0
    mdb_t db = make_database();
    db.getp()->add_element(absorbing.symbol, make_element(absorbing));
    const material_t crystal = mdb_crystal(db, crystal_record("Xa", 2.0, {{0, 0, 0}}, absorbing), cube(5.0));
    // At the origin hx + ky + lz is 0 for any indices, so the phase factor is exactly 1 and the
    // phase can be compared without a tolerance.
    for (const auto& [h, k, l] : {std::array{0, 0, 0}, std::array{1, 0, 0}, std::array{2, -1, 3}}) {
        const triple sf = structure_factor(crystal, neutrons(), h, k, l);
        EXPECT_EQ(sf[2], 0.0);
        // The expected volume uses 2.329, not the 2.0 given to crystal_record, so this also pins
        // that the record's number does not set the volume.
        expect_near_relative(sf[1], absorbing.b_im * fm / volume(absorbing.mass, 2.329), 1e-12);
    }
}

TEST(mdb_crystal_material, sld_is_the_composition_sld_and_the_magnetic_sld_its_member) {
    const two_atoms cell;
    mdb_crystal_members p;
    p.sld_im_scale = free_parameter(0.0);
    const material_t crystal = cell.at({0.5f, 0.5f, 0.5f}, p);
    const auto& h = *crystal.getp();
    // One atom's scattering length over one atom's volume: with two atoms in the formula unit both
    // double and the ratio stays.
    expect_near_relative(h.get_sld(neutrons()).real(), silicon.b * fm / volume(silicon.mass, 2.329), 1e-12);
    EXPECT_EQ(h.get_sld(xrays()).imag(), 0.0);
    EXPECT_NE(h.get_sld(xrays()), h.get_sld(neutrons()));
    EXPECT_EQ(h.get_magnetic_sld(source_t()), 0.5);
    EXPECT_FALSE(h.is_magnetic());
    EXPECT_TRUE(h.is_crystal());
    EXPECT_EQ(h.count_slices(), 1);
    const triple g = reciprocal_vector(crystal, 0, 2, 0);
    EXPECT_NEAR(g[1], 4 * pi / 5, 1e-15);
}

TEST(mdb_crystal_material, members_in_order_and_clones_share_the_cell) {
    const mdb_crystal_members p;
    const unitcell_t cell = cube(5.0);
    const material_t crystal = mdb_crystal(make_database(), crystal_record("Si", 2.329, {{0, 0, 0}}), cell, p);
    const std::vector<std::uint64_t> expected =
        identities(p.density, p.sld_re_scale, p.sld_im_scale, p.sf_re_scale, p.sf_im_scale, p.magnetic, cell);
    EXPECT_EQ(members(crystal), expected);
    // Unlike the crystal with stored numbers, whose clone gets a new cell, this clone keeps the
    // very same cell object, and so does slice 0 below.
    EXPECT_EQ(members(material_t(deep_copy, crystal)), expected);
    EXPECT_EQ(members(material_t::make_from_handler(crystal.getp()->make_slice(0))), expected);
}

TEST(mdb_crystal_material, failures) {
    const mdb_t db = make_database();
    const unitcell_t cell = cube(5.0);
    EXPECT_EQ(
        error_of([&] {
            structure_factor(mdb_crystal(mdb_t(), crystal_record("Si", 2.3, {{0, 0, 0}}), cell), neutrons(), 1, 0, 0);
        }),
        "material database has not been initialized");
    EXPECT_EQ(error_of([&] {
                  // An empty source is an error here because the scattering factors depend on it;
                  // the message names the element being looked up.
                  structure_factor(mdb_crystal(db, crystal_record("Si", 2.3, {{0, 0, 0}}), cell), source_t(), 1, 0, 0);
              }),
              "Error while calculating scattering factor for 'Si': source has not been initialized or provided");
    EXPECT_TRUE(
        fails_on_empty_handle([&] { structure_factor(mdb_crystal(db, record_t(), cell), neutrons(), 1, 0, 0); }));
    EXPECT_TRUE(fails_on_empty_handle([&] {
        structure_factor(mdb_crystal(db, crystal_record("Si", 2.3, {{0, 0, 0}}), unitcell_t()), neutrons(), 1, 0, 0);
    }));
    // An entry with fewer y than x coordinates: nothing is written.
    record_t short_y = crystal_record("Si", 2.3, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
    std::vector<element_t> elements = short_y.getp()->get_elements();
    // Only the local copy of the element list changes: its entry now has two x coordinates but one
    // y, and a new record is built from it.
    elements[0].y.pop_back();
    const material_t broken = mdb_crystal(db, amorphous_record("broken", 2.3, elements), cell);
    triple out{-1.0, -1.0, -1.0};
    try {
        // Called directly instead of through structure_factor, whose local array would be lost
        // when the exception leaves it.
        broken.getp()->get_structure_factor(neutrons(), 1, 0, 0, &out[0], &out[1], &out[2]);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid vector subscript");
    }
    // The outputs must be stored only after the whole sum has succeeded, so a caller never sees a
    // partial result from this failure.
    EXPECT_EQ(out, (triple{-1.0, -1.0, -1.0}));
}

}  // namespace
