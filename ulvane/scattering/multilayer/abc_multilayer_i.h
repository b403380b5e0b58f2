#pragma once

#include <cstdint>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/layer/layer_t.h"
#include "ulvane/scattering/layer/layerstack_t.h"

namespace ulvane::scattering::multilayer {

// The whole layered sample: a top medium, stacks from top (index 0) to bottom, and a substrate.
// The calculators see it, from the top, as the top medium, every stack's layers with their
// repetitions, and the substrate. A stack index the list does not have is refused with "Wrong
// multilayer index" before anything changes. The archive part of the interface is the
// constrained-entity part under the class version of abc_multilayer_i.
class abc_multilayer_i : public core::entities::constrained_entity_i {
public:
    abc_multilayer_i* clone() const override = 0;

    virtual void add(layerstack_t stack) = 0;
    virtual void insert(std::uint64_t index, layerstack_t stack) = 0;
    virtual layerstack_t get_layerstack(std::uint64_t index) const = 0;
    virtual layer_t get_top_layer() const = 0;
    virtual layer_t get_substrate() const = 0;
    virtual void replace(std::uint64_t index, layerstack_t stack) = 0;
    virtual void set_top_layer(layer_t layer) = 0;
    virtual void set_substrate(layer_t layer) = 0;
    virtual void remove(std::uint64_t index) = 0;
    virtual void clear() = 0;
    virtual void move_up(std::uint64_t index) = 0;
    virtual void move_down(std::uint64_t index) = 0;
    virtual std::uint64_t get_size() const = 0;
    // The stacks' thicknesses with repetitions; the top medium and the substrate do not count.
    virtual double get_thickness() const = 0;
    // The smallest of the stacks' minimum thicknesses; 0 without stacks.
    virtual double get_min_thickness() const = 0;
    virtual void visit_stack_layers(layer::layer_visitor_t visitor) const = 0;
    virtual void visit_substrate(layer::layer_visitor_t visitor) const = 0;
    virtual void visit_top_layer(layer::layer_visitor_t visitor) const = 0;
};

}  // namespace ulvane::scattering::multilayer
