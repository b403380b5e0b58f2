#pragma once

// The sample of the C++ examples, a nickel film on silicon under vacuum, and the few builders they
// share. Every object of the library is a handle (`..._t`) over an implementation (`..._h`) made
// with std::make_unique: copies of a handle share the object, so a parameter built once and put
// into a layer is the same parameter the program sets, reads and fits.
#include <memory>
#include <string>
#include <utility>

#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/scattering/layer/layer_h.h"
#include "ulvane/scattering/layer/layerstack_h.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/multilayer/multilayer_h.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"
#include "ulvane/scattering/roughness/roughness_h.h"
#include "ulvane/scattering/source/source_h.h"

namespace film {

using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using ulvane::scattering::layer_t;
using ulvane::scattering::multilayer_t;
using real_t = ulvane::core::functor_t<double>;  // a real function of variables: R(Q) here
namespace sc = ulvane::scattering;

// Neutron scattering length densities (1/Å²): an absorbing material has Im < 0.
inline constexpr double nickel_re = 9.41e-6, nickel_im = -1.1e-9, silicon_re = 2.07e-6;

// A parameter, which any number of objects may share. A fit varies those that are not fixed;
// these start fixed, and a fit frees the ones it varies.
inline parameter_t parameter(std::string name, double value) {
    parameter_t p = parameter_t::make_from_handler(
        std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(std::move(name), value));
    p.getp()->set_fixed(true);
    return p;
}

// Sets a parameter and announces it, so that whatever holds it (a calculator's layer records)
// takes the new value.
inline void set(parameter_t p, double value) { p.getp()->set_value(value, true, false); }

// An amorphous material given by its complex SLD; it needs no source to compute it.
inline sc::material_t sld(const std::string& name, double re, double im = 0.0) {
    return sc::material_t(std::make_unique<sc::material::amorphous_material_h<sc::material_t>>(
        parameter(name + " SLD", re), parameter(name + " iSLD", im), parameter_t{}, false));
}

// A layer of `thickness` (Å) whose top interface has the r.m.s. roughness `sigma` (Å). The angles
// and the other roughness members matter only to magnetic and off-specular calculations.
inline layer_t layer(sc::material_t material, parameter_t thickness, parameter_t sigma) {
    auto roughness = std::make_unique<sc::roughness::roughness_h<sc::roughness_t>>(
        std::move(sigma), parameter("H", 0.5), parameter("xi", 0.0),
        setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, double>>("Lateral", 0.0, "")));
    return layer_t(std::make_unique<sc::layer::layer_h<layer_t>>(
        std::move(material), parameter("theta", 0.0), parameter("phi", 0.0), parameter("gamma", 0.0),
        std::move(thickness), sc::roughness_t(std::move(roughness))));
}

// The film's own numbers: its thickness and the roughness of its two interfaces.
struct film_t {
    parameter_t thickness = parameter("Ni thickness", 100.0);      // Å
    parameter_t surface_sigma = parameter("Ni roughness", 0.0);    // vacuum | Ni, Å
    parameter_t interface_sigma = parameter("Si roughness", 0.0);  // Ni | Si, Å

    // Vacuum, one stack of the one Ni layer repeated once, the Si substrate.
    multilayer_t sample() const {
        layer_t vacuum = layer(sld("vacuum", 0.0), parameter("d", 0.0), parameter("sigma", 0.0));
        layer_t nickel = layer(sld("Ni", nickel_re, nickel_im), thickness, surface_sigma);
        layer_t silicon = layer(sld("Si", silicon_re), parameter("d", 0.0), interface_sigma);
        auto repetitions = std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>("Repetitions", 1, "");
        sc::layerstack_t stack(std::make_unique<sc::layer::layerstack_h<sc::layerstack_t>>(
            setting_t(std::move(repetitions)), std::vector<layer_t>{nickel}));
        return multilayer_t(std::make_unique<sc::multilayer::multilayer_h<multilayer_t>>(
            vacuum, std::vector<sc::layerstack_t>{stack}, silicon));
    }
};

// Neutrons of 1.8 Å; the amorphous materials above do not read the wavelength.
inline sc::source_t neutrons() {
    return sc::source_t(std::make_unique<sc::source::source_h<sc::source_t>>(
        1, setting_t::make_bound_double("Wavelength", 1.8, 0.0, 1e6, "", false),
        setting_t::make_from_strings("Wavelength units", "A", "")));
}

// The functor x of the variable x.
inline real_t identity(const variable_t& x) {
    return real_t(std::make_unique<ulvane::core::functor::identity_functor_h<real_t>>(x));
}

// The specular reflectivity R(Q) of the sample by Parratt's recursion, Q (1/Å) the value of `q`.
inline real_t parratt(const variable_t& q, const multilayer_t& sample) {
    return real_t(std::make_unique<sc::reflectivity::specrefl_parratt_h<real_t>>(identity(q), sample, neutrons()));
}

}  // namespace film
