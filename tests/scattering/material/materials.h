/*
 * Builds the materials and unit cells that the material tests query, and lists their members by
 * identity. Parameters go in as handles, so a test that keeps one can change the value inside a
 * finished object. members() and identities() return the same kind of list, one from walking an
 * object and one from handles the test holds, so comparing them checks both sharing and visiting
 * order.
 */
#pragma once

// Materials, unit cells and their members for the material tests.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scattering/source/sources.h"
#include "support/error_of.h"
#include "ulvane/core/entities/event_dispatcher_interface_t.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/material/generic_material_h.h"
#include "ulvane/scattering/material/material_registration.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/strained_unitcell_h.h"
#include "ulvane/scattering/material/unitcell_h.h"
#include "ulvane/scattering/material/unitcell_t.h"

namespace test_materials {

using namespace test_sources;
using ulvane::scattering::material_t;
using ulvane::scattering::unitcell_t;
namespace m = ulvane::scattering::material;
using amorphous_h = m::amorphous_material_h<material_t>;
using generic_h = m::generic_material_h<material_t>;
using cell_h = m::unitcell_h<unitcell_t, parameter_t>;
using gradient_cell_h = m::unitcell_h<unitcell_t, real_t>;
using strained_h = m::strained_unitcell_h<unitcell_t, parameter_t>;
using gradient_strained_h = m::strained_unitcell_h<unitcell_t, real_t>;

inline void register_material_test_classes() {
    register_source_test_classes();
    m::register_material_classes();
    m::register_unitcell_classes();
}

// Leaving out magnetic passes an empty handle, which is valid as long as flag is false; with flag
// true, reading the magnetic SLD fails.
inline material_t amorphous(parameter_t re, parameter_t im, parameter_t magnetic = {}, bool flag = false) {
    return material_t(std::make_unique<amorphous_h>(std::move(re), std::move(im), std::move(magnetic), flag));
}

// The structure-factor phase setting of generic materials.
inline setting_t phase_setting(double phase) { return double_setting("Structure factor phase", phase); }

// A generic material of free parameters: SLD (1, 2), magnitudes 3 and 4 with phase 0.25, vector
// (5, 6, 7), and the given magnetic SLD and flag.
struct generic_members {
    parameter_t sld_re = free_parameter(1.0, "re");
    parameter_t sld_im = free_parameter(2.0, "im");
    // Empty unless a test fills it; the generic material then reports a magnetic SLD of 0.0
    // whatever its flag.
    parameter_t magnetic_sld;
    parameter_t sf_re = free_parameter(3.0, "sf re");
    parameter_t sf_im = free_parameter(4.0, "sf im");
    setting_t sf_phase = phase_setting(0.25);
    parameter_t gx = free_parameter(5.0, "gx");
    parameter_t gy = free_parameter(6.0, "gy");
    parameter_t gz = free_parameter(7.0, "gz");
    bool magnetic = false;

    // Repeated calls give separate materials over the same parameters and phase, so setting a
    // field's value acts on all of them. Replacing a field affects later calls only.
    material_t make() const {
        return material_t(
            std::make_unique<generic_h>(sld_re, sld_im, magnetic_sld, sf_re, sf_im, sf_phase, gx, gy, gz, magnetic));
    }
};

inline unitcell_t cell(double a, double b, double c, double alpha, double beta, double gamma) {
    return unitcell_t(std::make_unique<cell_h>(free_parameter(a, "a"), free_parameter(b, "b"), free_parameter(c, "c"),
                                               free_parameter(alpha, "alpha"), free_parameter(beta, "beta"),
                                               free_parameter(gamma, "gamma")));
}

inline unitcell_t strained(parameter_t strain, unitcell_t inner) {
    return unitcell_t(std::make_unique<strained_h>(std::move(strain), std::move(inner)));
}

// Handles that share one object give the same number, and a clone gives a different one.
inline std::uint64_t identity(const ulvane::core::event_dispatcher_interface_t& handle) {
    return handle.get_hash_int();
}

// The identities of the direct members of an entity, in visiting order (the copy shares them).
template <class H>
std::vector<std::uint64_t> members(H handle) {
    std::vector<std::uint64_t> identities;
    // The walk also reports the entity it starts from, so its own identity is kept in order to
    // leave it out.
    const std::uint64_t self = identity(handle);
    handle.visit_entities(
        [&](typename H::entity_interface_type* e) {
            // The visitor gets an entity interface, while the hash belongs to the dispatcher
            // interface. The reference cast throws std::bad_cast for an entity without one.
            const std::uint64_t id = identity(dynamic_cast<ulvane::core::event_dispatcher_interface_t&>(*e));
            if (id != self) identities.push_back(id);
        },
        1);
    return identities;
}

template <class... H>
std::vector<std::uint64_t> identities(const H&... handles) {
    // A braced list is evaluated from left to right, so the result keeps the order of the
    // arguments.
    return {identity(handles)...};
}

}  // namespace test_materials
