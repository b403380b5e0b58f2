#pragma once

namespace ulvane::core::model {

// The version, name and factory of the eight cost functions ("no_scaling_cost_handler" ...
// "logq4_scaling_cost_handler"), "functor_model_handler", "optional_data_functor_model_handler"
// and "modelstack_h", in this order. Repeating it changes nothing.
void register_model_classes();

// The versions of model_t, cost_t and modelstack_t, in this order. They come before the model
// classes, right after the data family's part. Repeating it changes nothing.
void register_model_handle_versions();

}  // namespace ulvane::core::model
