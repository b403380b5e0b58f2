#pragma once

namespace ulvane::core::optimizer {

// The versions, names and factories of the differential-evolution and simulated-annealing
// optimisers. Repeating it changes nothing.
void register_global_optimizer_classes();

}  // namespace ulvane::core::optimizer
