#pragma once

#include <cstddef>
#include <functional>

#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"

namespace ulvane::scattering::reflectivity {

// Appends copies of the records [first, first + count) of the list being made.
using record_repeater_t = std::function<void(std::size_t first, std::size_t count)>;

// The stack part of a flattening, in sample order: the layers of every stack, each stack's list
// repeated by its count. The first visit of each distinct layer implementation hands `make` the new
// layers of that layer's visit (one copy, or its slices), each to become the next record; every
// later position of the same layer, and every further repetition of a stack, asks `repeat` for
// copies of the records already made, which share their layers. So the work and what the records
// hold follow the records and the distinct layers, not the counts: a stack of no layer costs
// nothing however often it repeats. The errors are those of the visits, in their order (an empty
// stack, layer or material handle, a repetition setting without an int).
void visit_stack_records(const multilayer_t& multilayer, const layer::layer_visitor_t& make,
                         const record_repeater_t& repeat);

}  // namespace ulvane::scattering::reflectivity
