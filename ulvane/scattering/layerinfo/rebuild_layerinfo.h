#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/scattering/layer/abc_layer_i.h"
#include "ulvane/scattering/layerinfo/layer_record_limit.h"
#include "ulvane/scattering/layerinfo/stack_records.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"

namespace ulvane::scattering::reflectivity {

// Appends copies of records[first, first + count): records that share their layers, with fresh
// caches. Room is made first, so that the copies read records that stay in place.
template <class R>
void append_record_copies(std::vector<R>& records, std::size_t first, std::size_t count) {
    if (records.capacity() - records.size() < count)
        records.reserve(std::max(2 * records.capacity(), records.size() + count));
    for (std::size_t k = first; k < first + count; ++k) records.push_back(records[k]);
}

// Replaces `records` by one record of kind R per layer or slice of the sample, from the top: the
// top medium's records, the stack layers in sample order (repetitions expanded, graded layers as
// their slices in slice order), the substrate's records. The top medium's slices keep their depth
// order, slice 0 uppermost. Each distinct layer of the stacks is visited once; its further
// positions and repetitions are records that share the layers of the first (visit_stack_records).
// The list is built aside and swapped in, so a visit that fails (an empty multilayer, top medium,
// substrate or stack) leaves the previous records; so does a sample of more than
// max_layer_records records, which is counted once before any record is made and whose refusal is
// returned ("" for a sample flattened).
template <class R>
std::string rebuild_within_record_limit(const multilayer_t& multilayer, std::vector<R>& records) {
    layer_record_count_t count = count_layer_records(multilayer);
    if (!count.refusal.empty()) return std::move(count.refusal);
    std::vector<R> top, rebuilt;
    rebuilt.reserve(count.records);
    const auto append_to = [](std::vector<R>& list) {
        return [&list](std::unique_ptr<layer::abc_layer_i> layer) { list.emplace_back(std::move(layer)); };
    };
    visit_stack_records(multilayer, append_to(rebuilt),
                        [&rebuilt](std::size_t first, std::size_t n) { append_record_copies(rebuilt, first, n); });
    multilayer.visit_top_layer(append_to(top));
    multilayer.visit_substrate(append_to(rebuilt));
    rebuilt.insert(rebuilt.begin(), std::make_move_iterator(top.begin()), std::make_move_iterator(top.end()));
    records.swap(rebuilt);
    return {};
}

// rebuild_within_record_limit, with ulvane_exc naming what takes the sample past the limit.
template <class R>
void rebuild_layerinfo(const multilayer_t& multilayer, std::vector<R>& records) {
    if (const std::string refusal = rebuild_within_record_limit(multilayer, records); !refusal.empty())
        throw_ulvane_exc(refusal);
}

}  // namespace ulvane::scattering::reflectivity
