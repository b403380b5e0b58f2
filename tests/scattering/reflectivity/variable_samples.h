#pragma once

// Samples whose materials read a variable, for the differential tests of array evaluation over
// the layered functors, and their slabs at a value of the variable for the references.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "scattering/reflectivity/magnetic_reflectometry.h"
#include "ulvane/core/functor/leaf_nodes.h"

namespace variable_samples {

using namespace magnetic_reflectometry;
using test_functors::operator*;
using test_functors::operator+;

inline real_t identity(const variable_t& v) {
    return real_t(std::make_unique<ulvane::core::functor::identity_functor_h<real_t>>(v));
}

// A graded amorphous material of `slices` slices: its SLD and magnetic SLD are functors of the
// slice position z in [0, 1] (a hidden variable "position" of its own) that the callers build; the magnetic
// flag is set when there is a magnetic SLD.
inline material_t graded(int slices, const std::function<real_t(const real_t& z)>& sld,
                         const std::function<real_t(const real_t& z)>& magnetic = {}) {
    variable_t z("position");
    z.set_visible(false);
    const real_t position = identity(z);
    return material_t(std::make_unique<m::gradient_amorphous_material_h<material_t>>(
        z, slice_count(slices), sld(position), constant(0.0), magnetic ? magnetic(position) : real_t(),
        static_cast<bool>(magnetic)));
}

// The position of slice i of n.
inline double position(int i, int n) { return n > 1 ? static_cast<double>(i) / (n - 1) : 0.0; }

// Vacuum; 200 Å graded in 8 slices of SLD 1e-6·T·(1 + z); 100 Å of a material of one slice and
// SLD 5e-7·T; silicon of roughness σ.
struct t_films {
    static constexpr int slices = 8;
    static constexpr double graded_thickness = 200.0, plain_thickness = 100.0;

    static multilayer_t sample(const variable_t& t, double sigma = 0.0) {
        const material_t graded_film =
            graded(slices, [&](const real_t& z) { return constant(1e-6) * identity(t) * (constant(1.0) + z); });
        const material_t plain_film = graded(1, [&](const real_t&) { return constant(5e-7) * identity(t); });
        return make_sample(
            slab_layer({0.0, 0.0}),
            {make_stack(1,
                        {make_layer(graded_film, free_parameter(graded_thickness, "d"), free_parameter(0.0, "sigma")),
                         make_layer(plain_film, free_parameter(plain_thickness, "d"), free_parameter(0.0, "sigma"))})},
            slab_layer({si_sld, 0.0, sigma}));
    }
    // The slices and the plain film at T = t, top down.
    static std::vector<slab> slabs(double t) {
        std::vector<slab> all;
        for (int i = 0; i < slices; ++i)
            all.push_back({1e-6 * t * (1.0 + position(i, slices)), graded_thickness / slices});
        all.push_back({5e-7 * t, plain_thickness});
        return all;
    }
    static std::size_t records() { return 2 + slices + 1; }
};

// Vacuum; 120 Å of a magnetic material in 3 slices, magnetized at φ = 60° in the plane, of
// nuclear SLD fe_sld·f·(1 + z/2) and magnetic SLD m, f and m functors that read a variable; 80 Å
// of a fixed magnetic film at θ = 20°, φ = −30°; silicon.
struct magnetic_films {
    static constexpr int slices = 3;

    static multilayer_t sample(const std::function<real_t()>& f, const std::function<real_t()>& m) {
        const material_t film = graded(
            slices, [&](const real_t& z) { return constant(fe_sld) * f() * (constant(1.0) + constant(0.5) * z); },
            [&](const real_t&) { return m(); });
        return make_sample(
            slab_layer({0.0, 0.0}),
            {make_stack(1, {make_layer(film, free_parameter(120.0, "d"), free_parameter(0.0, "sigma"), 0.0, 60.0),
                            magnetic_layer(c(3.0e-6, 1e-8), 2.0e-6, 80.0, 20.0, -30.0)})},
            slab_layer({si_sld, 0.0}));
    }
    // The slabs at the values f and m, top down.
    static std::vector<magnetic_slab> slabs(double f, double m) {
        std::vector<magnetic_slab> all;
        for (int i = 0; i < slices; ++i)
            all.push_back({fe_sld * f * (1.0 + 0.5 * position(i, slices)), m, direction_of(0.0, 60.0), 120.0 / slices});
        all.push_back({c(3.0e-6, 1e-8), 2.0e-6, direction_of(20.0, -30.0), 80.0});
        return all;
    }
};

// Vacuum; 5 × [60 Å of one element X of mass 50 u at 4 g/cm³, whose neutron scattering length
// falls linearly in the neutron's energy E = 0.08180420235572412 eV·Å²/λ², from 12 fm at 0.1 meV to
// 6 fm at 100 meV, absorbing 0.001 fm throughout; 40 Å of titanium]; silicon. The SLD of X is a
// function of the wavelength λ of the source.
struct wavelength_film {
    static constexpr int repetitions = 5;
    static constexpr double thickness = 60.0, spacer = 40.0, density = 4.0;
    static constexpr float mass = 50.0f;
    static constexpr double low_energy = 1e-4, high_energy = 0.1, low_length = 12.0, high_length = 6.0,
                            absorption = 1e-3;

    // The material of X, whose SLD the source's wavelength sets.
    static material_t material() {
        element_info_t x = test_database::make_element("X", "", 1);
        x.getp()->add_isotope(0, mass,
                              test_database::neutron_table({low_energy, high_energy}, {low_length, high_length},
                                                           {absorption, absorption}));
        mdb_t database(std::make_unique<mdb::mdbh_h<mdb_t>>());
        database.getp()->add_element("X", x);
        mdb_members members;
        members.density = free_parameter(density, "density");
        return fixed_record(database, test_database::amorphous_record("film", density, {element_t("X", 0, 0, 1.0f, 1)}),
                            members);
    }
    static multilayer_t sample() {
        return make_sample(slab_layer({0.0, 0.0}),
                           {make_stack(repetitions, {make_layer(material(), free_parameter(thickness, "d"),
                                                                free_parameter(0.0, "sigma")),
                                                     slab_layer({ti_sld, spacer})})},
                           slab_layer({si_sld, 0.0}));
    }
    // b(E) − i·0.001 fm in Å times the atoms per Å³.
    static c sld(double wavelength) {
        const double energy = 0.08180420235572412 / (wavelength * wavelength);
        const double b = low_length + (energy - low_energy) / (high_energy - low_energy) * (high_length - low_length);
        const double atoms = density * 6.02214179e23 / static_cast<double>(mass) * 1e-24;
        return c(b, -absorption) * 1e-5 * atoms;
    }
    static std::vector<slab> slabs(double wavelength) {
        return repeated({{sld(wavelength), thickness}, {ti_sld, spacer}}, repetitions);
    }
    static std::size_t records() { return 2 + 2 * repetitions; }
};

// A neutron source whose wavelength (Å) is the value of `wavelength`.
inline source_t neutrons_of(const variable_t& wavelength) {
    return make_inelastic_source(1, identity(wavelength), "A");
}

}  // namespace variable_samples
