#pragma once

namespace ulvane::core::optimizer {

// The version, name and factory of "lm_optimizer_handler". Repeating it changes nothing.
void register_optimizer_classes();

// The version of optimizer_t. It comes right after the versions of the model handles. Repeating it
// changes nothing.
void register_optimizer_handle_version();

}  // namespace ulvane::core::optimizer
