#pragma once

#include <iterator>
#include <memory>
#include <vector>

#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/layerinfo/layer_record_limit.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"

namespace ulvane::scattering::reflectivity {

// Replaces `records` by one new record of kind R per layer or slice of the sample, from the top:
// the top medium's records, the stack layers in sample order (repetitions expanded, graded layers
// as their slices in slice order), the substrate's records. The top medium's slices keep their
// depth order, slice 0 uppermost. The list is built aside and swapped in, so a visit that fails
// (an empty multilayer, top medium, substrate or stack) leaves the previous records; so does a
// sample of more than max_layer_records records, refused before any is made.
template <class R>
void rebuild_layerinfo(const multilayer_t& multilayer, std::vector<R>& records) {
    require_layer_record_limit(multilayer);
    std::vector<R> top, rebuilt;
    const auto append_to = [](std::vector<R>& list) {
        return [&list](std::unique_ptr<layer::abc_layer_i> layer) { list.emplace_back(std::move(layer)); };
    };
    multilayer.visit_stack_layers(append_to(rebuilt));
    multilayer.visit_top_layer(append_to(top));
    multilayer.visit_substrate(append_to(rebuilt));
    rebuilt.insert(rebuilt.begin(), std::make_move_iterator(top.begin()), std::make_move_iterator(top.end()));
    records.swap(rebuilt);
}

}  // namespace ulvane::scattering::reflectivity
