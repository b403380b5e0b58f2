#pragma once

namespace ulvane::core::data {

// The version, name and factory of "data_handler", "text_data_handler" and "datastack_handler",
// in this order, then the versions of data_t and datastack_t. Repeating it changes nothing.
void register_data_classes();

}  // namespace ulvane::core::data
