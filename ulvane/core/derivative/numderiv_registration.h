#pragma once

namespace ulvane::core::derivative {

// Registers the numerical-derivative classes (names, factories, class versions) in the family's
// order; start-up calls it after the first integration family. Repeating it changes nothing.
void register_numderiv_classes();

}  // namespace ulvane::core::derivative
