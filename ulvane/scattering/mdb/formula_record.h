#pragma once

#include <string>
#include <vector>

#include "ulvane/scattering/mdb/element_t.h"

namespace ulvane::scattering::mdb {

// The record entries of a chemical formula, one per parsed occurrence, in order. Only white space
// may follow the formula ("Invalid formula format: unexpected character 'c' at position p"), and it
// must name an element ("Invalid formula format: no elements found in '<formula>'"). A count c
// becomes repeats × occupation: a whole c gives c × 1, 0 < c < 1 gives 1 × c, and any other c
// gives ceil(c) × c / ceil(c). A count of 0, or one whose repeats exceed the 32-bit range, is
// refused.
std::vector<element_t> formula_elements(const std::string& formula);

}  // namespace ulvane::scattering::mdb
