#pragma once

// A small material database of hydrogen, oxygen and silicon, and builders of the database-backed,
// crystal and graded materials over it, for the material tests.
#include <array>
#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scattering/material/materials.h"
#include "support/element_database.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/scattering/material/crystal_material_h.h"
#include "ulvane/scattering/material/gradient_material_h.h"
#include "ulvane/scattering/material/mdb_amorphous_keyed_material_h.h"
#include "ulvane/scattering/material/mdb_amorphous_material_h.h"
#include "ulvane/scattering/material/mdb_crystal_material_h.h"
#include "ulvane/scattering/mdb/element_info_h.h"
#include "ulvane/scattering/mdb/mdbh_h.h"

namespace test_mdb_materials {

using namespace test_materials;
using ulvane::scattering::mdb_t;
using ulvane::scattering::record_t;
using ulvane::scattering::sf_t;
using ulvane::scattering::sfq_t;
using ulvane::scattering::mdb::element_info_t;
using ulvane::scattering::mdb::element_t;
namespace mdb = ulvane::scattering::mdb;

// The elements' masses (u), coherent neutron scattering lengths b + i b_im (fm) and constant X-ray
// factors f1 + i f2 (electrons) over 100 eV to 100 keV.
struct element_data {
    const char* symbol;
    int z;
    float mass;
    double b;
    double f1, f2;
    double b_im = 0.0;
};
inline constexpr element_data hydrogen{"H", 1, 1.008f, -3.739, 1.0, 2e-6};
inline constexpr element_data oxygen{"O", 8, 15.999f, 5.803, 8.05, 0.03};
inline constexpr element_data silicon{"Si", 14, 28.085f, 4.1491, 14.2, 0.35};

inline element_info_t make_element(const element_data& e) {
    element_info_t element = test_database::make_element(e.symbol, "", e.z);
    auto& h = *element.getp();
    h.set_xray_factor(test_database::constant_xray(e.f1, e.f2));
    // The form factor of the neutral atom is its Z at every q: the X-ray factor is q-independent.
    h.add_ion(0, test_database::cromermann({double(e.z)}));
    h.add_isotope(0, e.mass, test_database::constant_neutron({e.b, e.b_im}));
    return element;
}

inline element_t entry(const element_data& e, int repeats, float occupation = 1.0f) {
    return element_t(e.symbol, 0, 0, occupation, repeats);
}

using test_database::amorphous_record;

// Atoms of one element (silicon unless given) at the given fractional positions, one entry.
inline record_t crystal_record(std::string name, double density, std::vector<std::array<float, 3>> positions,
                               const element_data& element = silicon) {
    element_t atoms = entry(element, static_cast<int>(positions.size()));
    for (const auto& p : positions) {
        atoms.x.push_back(p[0]);
        atoms.y.push_back(p[1]);
        atoms.z.push_back(p[2]);
    }
    return test_database::crystal_record(std::move(name), density, {atoms}, mdb::unitcell_record_t{});
}

// H, O and Si; the amorphous records "water" (H2O, 0.997 g/cm³) and "silica" (SiO2, 2.2 g/cm³).
inline mdb_t make_database() {
    mdb_t database(std::make_unique<mdb::mdbh_h<mdb_t>>());
    auto& h = *database.getp();
    for (const element_data* e : {&hydrogen, &oxygen, &silicon}) h.add_element(e->symbol, make_element(*e));
    h.add_record(amorphous_record("water", 0.997, {entry(hydrogen, 2), entry(oxygen, 1)}));
    h.add_record(amorphous_record("silica", 2.2, {entry(silicon, 1), entry(oxygen, 2)}));
    return database;
}

inline void register_mdb_material_test_classes() {
    register_material_test_classes();
    test_database::register_database_classes();
}

// The numeric members of a database-backed material: density, SLD scales (1, 1) and a magnetic
// SLD 0.5 that counts whatever the flag.
struct mdb_members {
    parameter_t density = free_parameter(1.0, "density");
    parameter_t re_scale = free_parameter(1.0, "re scale");
    parameter_t im_scale = free_parameter(1.0, "im scale");
    parameter_t magnetic = free_parameter(0.5, "magnetic");
    bool flag = false;
};

using mdb_amorphous_h = m::mdb_amorphous_material_h<material_t>;
using by_formula_density_h = m::mdb_amorphous_by_formula_density_material_h<material_t>;
using by_formula_sld_h = m::mdb_amorphous_by_formula_sld_material_h<material_t>;
using by_mid_density_h = m::mdb_amorphous_by_mid_density_material_h<material_t>;
using by_mid_sld_h = m::mdb_amorphous_by_mid_sld_material_h<material_t>;

inline material_t fixed_record(mdb_t db, record_t record, const mdb_members& p = {}) {
    return material_t(std::make_unique<mdb_amorphous_h>(std::move(db), std::move(record), p.density, p.re_scale,
                                                        p.im_scale, p.magnetic, p.flag));
}

template <class H = by_formula_density_h>
material_t by_formula(mdb_t db, std::string formula, const mdb_members& p = {}) {
    return material_t(std::make_unique<H>(string_setting("Formula", std::move(formula)), std::move(db), p.density,
                                          p.re_scale, p.im_scale, p.magnetic, p.flag));
}

inline material_t by_mid_density(mdb_t db, std::string id, const mdb_members& p = {}) {
    return material_t(std::make_unique<by_mid_density_h>(string_setting("Material", std::move(id)), std::move(db),
                                                         p.density, p.re_scale, p.im_scale, p.magnetic, p.flag));
}

inline material_t by_mid_sld(mdb_t db, std::string id, const mdb_members& p = {}) {
    return material_t(std::make_unique<by_mid_sld_h>(string_setting("Material", std::move(id)), std::move(db),
                                                     p.re_scale, p.im_scale, p.magnetic, p.flag));
}

// The members of a database crystal: density 2.329, the four scales 1 and a magnetic SLD 0.5.
struct mdb_crystal_members {
    parameter_t density = free_parameter(2.329, "density");
    parameter_t sld_re_scale = free_parameter(1.0, "sld re scale");
    parameter_t sld_im_scale = free_parameter(1.0, "sld im scale");
    parameter_t sf_re_scale = free_parameter(1.0, "sf re scale");
    parameter_t sf_im_scale = free_parameter(1.0, "sf im scale");
    parameter_t magnetic = free_parameter(0.5, "magnetic");
    bool flag = false;
};

using mdb_crystal_h = m::mdb_crystal_material_h<material_t>;
using crystal_h = m::crystal_material_h<material_t>;

inline material_t mdb_crystal(mdb_t db, record_t record, unitcell_t cell, const mdb_crystal_members& p = {}) {
    return material_t(std::make_unique<mdb_crystal_h>(std::move(db), std::move(record), p.density, p.sld_re_scale,
                                                      p.sld_im_scale, p.sf_re_scale, p.sf_im_scale, p.magnetic,
                                                      std::move(cell), p.flag));
}

inline unitcell_t cube(double edge) { return cell(edge, edge, edge, 90, 90, 90); }

inline real_t constant(double value) {
    return real_t(std::make_unique<ulvane::core::functor::value_functor_h<real_t>>(value));
}

inline setting_t slice_count(int slices) {
    return setting_t(
        std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>("Number of slices", slices, ""));
}

// One graded material of each of the nine classes over the position variable z and the slice
// count: each has the magnetic SLD z and its magnetic flag set, so that its magnetic SLD tells the
// position of a slice; the other members are constants (density 1, scales 1).
struct graded_materials {
    variable_t z{"z"};
    setting_t slices;
    mdb_t db = make_database();

    explicit graded_materials(int n) : slices(slice_count(n)) {}

    material_t amorphous() const {
        return make<m::gradient_amorphous_material_h<material_t>>(constant(1.0), constant(2.0), position(), true);
    }
    material_t generic() const {
        return make<m::gradient_generic_material_h<material_t>>(constant(1.0), constant(2.0), position(), constant(3.0),
                                                                constant(4.0), phase_setting(0.25), constant(5.0),
                                                                constant(6.0), constant(7.0), true);
    }
    material_t crystal() const {
        return make<m::gradient_crystal_material_h<material_t>>(constant(1.0), constant(2.0), position(), constant(3.0),
                                                                constant(4.0), phase_setting(0.25), cube(5.0), true);
    }
    material_t mdb_crystal() const {
        return make<m::gradient_mdb_crystal_material_h<material_t>>(
            db, crystal_record("Si2", 2.329, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}), constant(2.329), constant(1.0),
            constant(1.0), constant(1.0), constant(1.0), position(), cube(5.0), true);
    }
    material_t mdb_amorphous() const {
        return make<m::gradient_mdb_amorphous_material_h<material_t>>(
            db, amorphous_record("w", 1.0, {entry(hydrogen, 2), entry(oxygen, 1)}), constant(1.0), constant(1.0),
            constant(1.0), position(), true);
    }
    template <class H>
    material_t by_formula() const {
        return make<H>(string_setting("Formula", "H2O"), db, constant(1.0), constant(1.0), constant(1.0), position(),
                       true);
    }
    material_t by_mid_density() const {
        return make<m::gradient_mdb_amorphous_by_mid_density_material_h<material_t>>(
            string_setting("Material", "water"), db, constant(1.0), constant(1.0), constant(1.0), position(), true);
    }
    material_t by_mid_sld() const {
        return make<m::gradient_mdb_amorphous_by_mid_sld_material_h<material_t>>(
            string_setting("Material", "water"), db, constant(1.0), constant(1.0), position(), true);
    }

    // The nine, in the order of their registration.
    std::vector<material_t> all() const {
        return {generic(),
                crystal(),
                amorphous(),
                mdb_amorphous(),
                by_mid_density(),
                by_mid_sld(),
                by_formula<m::gradient_mdb_amorphous_by_formula_density_material_h<material_t>>(),
                by_formula<m::gradient_mdb_amorphous_by_formula_sld_material_h<material_t>>(),
                mdb_crystal()};
    }

    real_t position() const { return test_functors::probe(z); }

    template <class H, class... Members>
    material_t make(Members&&... members) const {
        return material_t(std::make_unique<H>(z, slices, std::forward<Members>(members)...));
    }
};

// The position of a graded material of graded_materials.
inline double position_of(const material_t& material) { return material.getp()->get_magnetic_sld(source_t()); }

// Sources of both kinds at 1.8 Å, the neutron one also in "nm".
inline source_t xrays() { return make_source(0, 1.8, "A"); }
inline source_t neutrons() { return make_source(1, 1.8, "A"); }
inline source_t neutrons_in_nm() { return make_source(1, 0.18, "nm"); }

// The volume of one formula unit (Å³) of molar mass M (g/mol) at density ρ (g/cm³).
inline double volume(double mass, double density) { return mass / (density * 6.02214179e23) * 1e24; }

}  // namespace test_mdb_materials
