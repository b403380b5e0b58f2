#pragma once

namespace ulvane::core::optimizer {

// The version, name and factory of "lm_optimizer_handler". Repeating it changes nothing.
void register_optimizer_classes();

}  // namespace ulvane::core::optimizer
