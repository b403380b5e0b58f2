#pragma once

namespace ulvane::core::functor {

// Registers the functor family (class versions of the three functor handles and of the real
// functor base); start-up calls it after the variable. Repeating it changes nothing.
void register_functor_classes();

}  // namespace ulvane::core::functor
