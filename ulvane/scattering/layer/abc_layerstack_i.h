#pragma once

#include <cstdint>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/layer/layer_t.h"

namespace ulvane::scattering::layer {

// An ordered list of layers, top first, that the sample repeats a whole number of times. Indices
// are positions in the list, from 0 at the top; a position the list does not have is refused with
// "array size exceeds maximal unsigned value" before anything changes. The archive part of the
// interface is the constrained-entity part under the class version of abc_layerstack_i.
class abc_layerstack_i : public core::entities::constrained_entity_i {
public:
    abc_layerstack_i* clone() const override = 0;

    virtual void add(layer_t layer) = 0;
    virtual void insert(std::uint64_t index, layer_t layer) = 0;
    virtual void replace(std::uint64_t index, layer_t layer) = 0;
    virtual layer_t get_layer(std::uint64_t index) const = 0;
    virtual void remove(std::uint64_t index) = 0;
    virtual void clear() = 0;
    virtual std::uint64_t get_size() const = 0;
    // The layers' thicknesses summed, times the repetition count.
    virtual double get_thickness() const = 0;
    // The thinnest layer of one repetition; 0 for an empty list.
    virtual double get_min_thickness() const = 0;
    // Every layer's own visit, in list order, once per repetition.
    virtual void visit_layers(layer_visitor_t visitor) const = 0;
    // The repetition count; std::bad_variant_access when the setting holds no int.
    virtual int get_repetitions() const = 0;
};

}  // namespace ulvane::scattering::layer
