/*
 * Builds small samples for tests: a material goes into a layer, layers go into a stack with a
 * repetition count, and stacks go between a top layer and a substrate. Arguments given as numbers
 * become new parameters on each call, while handles are passed on, so a test that wants to change
 * or share a parameter creates it first and keeps the handle. The remaining helpers look into
 * finished objects. Test suites register the classes once before they use them.
 */
#pragma once

// Roughness, layers, stacks and multilayers for the tests of the sample model, its profile and
// its layer records.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scattering/material/mdb_materials.h"
#include "ulvane/scattering/layer/layer_h.h"
#include "ulvane/scattering/layer/layer_registration.h"
#include "ulvane/scattering/layer/layerstack_h.h"
#include "ulvane/scattering/multilayer/multilayer_h.h"
#include "ulvane/scattering/multilayer/multilayer_registration.h"
#include "ulvane/scattering/roughness/roughness_h.h"
#include "ulvane/scattering/roughness/roughness_registration.h"

namespace test_samples {

using namespace test_mdb_materials;
using test_functors::operator+;
using ulvane::core::deep_copy;
using ulvane::scattering::layer_t;
using ulvane::scattering::layerstack_t;
using ulvane::scattering::multilayer_t;
using ulvane::scattering::roughness_t;
using roughness_h = ulvane::scattering::roughness::roughness_h<roughness_t>;
using layer_h = ulvane::scattering::layer::layer_h<layer_t>;
using layerstack_h = ulvane::scattering::layer::layerstack_h<layerstack_t>;
using multilayer_h = ulvane::scattering::multilayer::multilayer_h<multilayer_t>;

// The sample classes and their handle versions, in their start-up order.
inline void register_sample_test_classes() {
    namespace sc = ulvane::scattering;
    // The three class registrations of the sample types stand before their three handle versions;
    // a further sample type needs a call in both groups.
    register_material_test_classes();
    sc::multilayer::register_multilayer_classes();
    sc::layer::register_layer_classes();
    sc::roughness::register_roughness_classes();
    sc::multilayer::register_multilayer_handle_version();
    sc::layer::register_layer_handle_versions();
    sc::roughness::register_roughness_handle_version();
}

// The caller controls sigma alone; the other three members are fixed, so two roughnesses made here
// differ in nothing else.
inline roughness_t roughness(parameter_t sigma) {
    return roughness_t(std::make_unique<roughness_h>(std::move(sigma), free_parameter(0.5, "p2"),
                                                     free_parameter(0.25, "p3"), double_setting("Lateral", 7.0)));
}

inline material_t sld(double re, double im = 0.0) {
    return amorphous(free_parameter(re, "re"), free_parameter(im, "im"));
}

// A layer with free angles θ, φ, γ (degrees).
inline layer_t make_layer(material_t material, parameter_t thickness, parameter_t sigma, double theta = 0.0,
                          double phi = 0.0, double gamma = 0.0) {
    // The thickness follows theta, phi and gamma in the constructor, and thickness_of below counts
    // on that place among the parameters.
    return layer_t(std::make_unique<layer_h>(std::move(material), free_parameter(theta, "theta"),
                                             free_parameter(phi, "phi"), free_parameter(gamma, "gamma"),
                                             std::move(thickness), roughness(std::move(sigma))));
}

// Makes a new thickness parameter on each call; layers that are to share one need the overload
// above.
inline layer_t make_layer(double thickness, double sigma = 0.0, double sld_re = 1.0) {
    return make_layer(sld(sld_re), free_parameter(thickness, "d"), free_parameter(sigma, "sigma"));
}

// The count is taken as given, without a check: tests use zero and negative counts too.
inline setting_t repetitions(int count) {
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>("Repetitions", count, ""));
}

// Each stack gets its own repetitions setting. To change the count later, make the setting first
// and pass it to layerstack_h directly.
inline layerstack_t make_stack(int count, std::vector<layer_t> layers) {
    return layerstack_t(std::make_unique<layerstack_h>(repetitions(count), std::move(layers)));
}

// The list of stacks may be empty, which leaves the top layer and the substrate.
inline multilayer_t make_sample(layer_t top, std::vector<layerstack_t> stacks, layer_t substrate) {
    return multilayer_t(std::make_unique<multilayer_h>(std::move(top), std::move(stacks), std::move(substrate)));
}

// The thicknesses of the layers a visit hands over, in order.
template <class Visit>
std::vector<double> visited_thicknesses(Visit&& visit) {
    std::vector<double> thicknesses;
    visit([&](std::unique_ptr<ulvane::scattering::layer::abc_layer_i> layer) {
        // The callback owns the layer, which is gone after the call, so the number is read here.
        thicknesses.push_back(layer->get_thickness());
    });
    return thicknesses;
}

// The thickness parameter of a layer: its fourth parameter member.
inline parameter_t thickness_of(const layer_t& layer) {
    std::vector<parameter_t> members;
    // The visit runs on a temporary copy of the handle because layer itself is const.
    layer_t(layer).visit_entities(
        [&](layer_t::entity_interface_type* e) {
            // Entities of another kind, such as the material, fail the cast and are skipped, so
            // the index below counts parameters alone.
            if (auto* p = dynamic_cast<parameter_t*>(e)) members.push_back(*p);
        },
        1);
    // Indices 0 to 2 are theta, phi and gamma. With fewer than four parameters, at() throws
    // std::out_of_range.
    return members.at(3);
}

// Compares identity, not value: two parameters made separately with the same number are different
// objects.
inline bool same_object(const ulvane::core::event_dispatcher_interface_t& a,
                        const ulvane::core::event_dispatcher_interface_t& b) {
    return a.get_hash_int() == b.get_hash_int();
}

}  // namespace test_samples
