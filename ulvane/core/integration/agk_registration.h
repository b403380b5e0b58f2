#pragma once

namespace ulvane::core::integration {

// Registers the adaptive Gauss-Kronrod integral classes (names, factories, class versions) in the
// family's order, then the versions of the quadrature bases; start-up calls it after the
// distributions. Repeating it changes nothing.
void register_agk_classes();

}  // namespace ulvane::core::integration
