#pragma once

namespace ulvane {

// Builds the entity model's two fixed-message exception objects, once. They live from the
// first call to process exit and are never thrown. Nothing in the library calls this: whoever
// needs them built before anything else (before any class is registered) calls it first.
void build_static_exceptions();

}  // namespace ulvane
