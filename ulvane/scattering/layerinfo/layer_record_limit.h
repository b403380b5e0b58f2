#pragma once

#include <cstdint>
#include <string>

#include "ulvane/scattering/multilayer/multilayer_t.h"

namespace ulvane::scattering::reflectivity {

// The most records a calculator flattens a sample into. A thick mirror of a few thousand periods
// of a few layers needs some 10^4, graded interfaces in slices a few times that, and every
// evaluation walks all of them at every point. A repetition or slice count is one setting, four
// bytes of an archive, and a record costs some 20 KB and 140 to 300 us to make: the limit keeps
// what one setting can ask for near 2 GB and half a minute, where 10^8 repetitions ran for minutes
// into 5.5 GB without an answer.
inline constexpr std::uint64_t max_layer_records = 100'000;

// Why `multilayer` would flatten to more than max_layer_records records, naming the part whose
// count takes it past the limit: a stack with its repetitions, or the top medium or the substrate
// with its slices. "" when it would not, and when a stack cannot be counted (an empty handle, a
// repetition setting without an int): the flattening, which meets it in the same order after no
// more than max_layer_records records, reports that as it always has; a top medium or substrate
// that cannot be counted counts none and is reported so. Reads counts only, so it allocates
// nothing in proportion to them.
std::string layer_record_refusal(const multilayer_t& multilayer);

// ulvane_exc with the refusal of layer_record_refusal, if there is one.
void require_layer_record_limit(const multilayer_t& multilayer);

}  // namespace ulvane::scattering::reflectivity
