// The free parameters, settings and layers the benchmarks build their nodes from.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/scattering/layer/layer_h.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/roughness/roughness_h.h"

namespace bench {

inline ulvane::core::parameter_t free_parameter(double value, std::string name = "p") {
    using ulvane::core::parameter_t;
    return parameter_t(std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(std::move(name), value));
}

template <class T>
ulvane::core::setting_t setting(std::string name, T value) {
    using ulvane::core::setting_t;
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, T>>(std::move(name), value, ""));
}

// Gaussian roughness of width `sigma` at the top of a layer.
inline ulvane::scattering::roughness_t roughness(double sigma) {
    namespace sc = ulvane::scattering;
    return sc::roughness_t(std::make_unique<sc::roughness::roughness_h<sc::roughness_t>>(
        free_parameter(sigma, "sigma"), free_parameter(0.0), free_parameter(0.0), setting("Lateral", 0.0)));
}

// A layer of `material`, `thickness` Å thick, under roughness of width `sigma`.
inline ulvane::scattering::layer_t layer(const ulvane::scattering::material_t& material, double thickness,
                                         double sigma) {
    namespace sc = ulvane::scattering;
    return sc::layer_t(std::make_unique<sc::layer::layer_h<sc::layer_t>>(
        material, free_parameter(0.0), free_parameter(0.0), free_parameter(0.0), free_parameter(thickness, "d"),
        roughness(sigma)));
}

// A layer of real SLD `sld` (Å⁻²).
inline ulvane::scattering::layer_t layer(double sld, double thickness, double sigma) {
    namespace sc = ulvane::scattering;
    const sc::material_t material(std::make_unique<sc::material::amorphous_material_h<sc::material_t>>(
        free_parameter(sld, "re"), free_parameter(0.0, "im"), ulvane::core::parameter_t::make_from_value(0.0), false));
    return layer(material, thickness, sigma);
}

}  // namespace bench
