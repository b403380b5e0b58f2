#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ulvane/scattering/multilayer/multilayer_t.h"

namespace ulvane::scattering::reflectivity {

// The most records a calculator flattens a sample into. A thick mirror of a few thousand periods
// of a few layers needs some 10^4, graded interfaces in slices a few times that, and every
// evaluation walks all of them at every point. A repetition or slice count is one setting, four
// bytes of an archive: the limit keeps what one setting can ask of an evaluation near a tenth of a
// second a point for Parratt's recursion (the polarised calculators take several times that),
// where 10^8 repetitions ran for minutes into 5.5 GB without an answer. What the records hold
// follows the sample's distinct layers, not the counts (rebuild_layerinfo.h): a record that repeats
// a layer is a few hundred bytes, a slice of a graded layer some 8 KB.
inline constexpr std::uint64_t max_layer_records = 100'000;

// What flattening a sample makes, counted from counts alone before any record is made.
struct layer_record_count_t {
    // The records of the parts counted: all of them unless a part cannot be counted.
    std::uint64_t records = 0;
    // Why the sample would flatten to more than max_layer_records records, naming the part whose
    // count takes it past the limit (a stack with its repetitions, or the top medium or the
    // substrate with its slices); "" when it would not.
    std::string refusal;
};

// The count of `multilayer` (none for an empty handle). A stack that cannot be counted (an empty
// handle, a repetition setting without an int, an empty layer or material) ends the count, and a top
// medium or substrate that cannot be counted counts none: the flattening, which meets that part in
// the same order after no more than max_layer_records records, reports it as it always has. Reads
// counts only, so it allocates nothing in proportion to them.
layer_record_count_t count_layer_records(const multilayer_t& multilayer);

// Every count that flattening `multilayer` reads, in its order: the slices of the top medium and
// of the substrate, then for each stack its repetitions, its size and the slices of each of its
// layers; −1 in place of a part that cannot be counted, which ends the list. Records made from a
// sample of other counts than they were made from are made again: a repetition or slice count may
// change without an event (none for an empty handle).
std::vector<std::int64_t> flattening_counts(const multilayer_t& multilayer);

}  // namespace ulvane::scattering::reflectivity
