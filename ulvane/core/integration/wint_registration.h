#pragma once

namespace ulvane::core::integration {

// Registers the weighted-integral classes (names, factories, class versions) in the family's
// order; start-up calls it after the convolutions. Repeating it changes nothing.
void register_wint_classes();

}  // namespace ulvane::core::integration
