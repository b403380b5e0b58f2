#pragma once

namespace ulvane {

// Builds the entity model's two fixed-message exception objects. They live from the
// first call to process exit and are never thrown; start-up calls this before any
// class is registered, so they are built first.
void build_static_exceptions();

}  // namespace ulvane
