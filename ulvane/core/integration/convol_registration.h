#pragma once

namespace ulvane::core::integration {

// Registers the convolution classes (names, factories, class versions) in the family's order;
// start-up calls it after the numerical derivatives. Repeating it changes nothing.
void register_convol_classes();

}  // namespace ulvane::core::integration
