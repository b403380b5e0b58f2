#pragma once

namespace ulvane::core::integration {

// Registers the Filon and Filon-Fourier integral classes (names, factories, class versions) in the
// family's order, then the versions of the Filon bases; start-up calls it after the adaptive
// Gauss-Kronrod integrals. Repeating it changes nothing.
void register_filon_classes();

}  // namespace ulvane::core::integration
