#pragma once

namespace ulvane::scattering::source {

// The version, name and factory of "source_handler" and "inelastic_source_handler", in this
// order, then the version of source_t. Repeating it changes nothing.
void register_source_classes();

}  // namespace ulvane::scattering::source
