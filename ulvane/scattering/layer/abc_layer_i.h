#pragma once

#include <functional>
#include <memory>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/roughness/roughness_t.h"

namespace ulvane::scattering::layer {

class abc_layer_i;

// Receives, one at a time, the new layer implementations that a layer visit makes.
using layer_visitor_t = std::function<void(std::unique_ptr<abc_layer_i>)>;

// One slab of a layered sample: a material, a thickness, three angles and the roughness of its top
// interface. The archive part of the interface is the constrained-entity part under the class
// version of abc_layer_i.
class abc_layer_i : public core::entities::constrained_entity_i {
public:
    abc_layer_i* clone() const override = 0;

    virtual material_t get_material() const = 0;
    virtual roughness_t get_roughness() const = 0;
    virtual void set_material(const material_t& material) = 0;
    virtual void set_roughness(const roughness_t& roughness) = 0;
    virtual double get_thickness() const = 0;
    // The unit direction of the magnetization; (0, 0, 0) for a non-magnetic material.
    virtual void get_magnetization_direction(double& x, double& y, double& z) const = 0;
    // The third angle in radians.
    virtual double get_gamma() const = 0;
    // Hands the visitor new layers: one copy of this layer, or one per slice of a graded material.
    virtual void visit_layers(layer_visitor_t visitor) const = 0;
};

}  // namespace ulvane::scattering::layer
