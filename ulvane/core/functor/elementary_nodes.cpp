/*
 * Explicitly instantiates the elementary node classes that the header declares extern, from the
 * same list.
 */
#include "ulvane/core/functor/elementary_nodes.h"

#include "ulvane/core/functor/functor_node_h_impl.h"

namespace ulvane::core::functor {

#define ULVANE_NODE_INSTANCE(...) template class __VA_ARGS__;
ULVANE_ELEMENTARY_NODE_CLASSES
#undef ULVANE_NODE_INSTANCE

}  // namespace ulvane::core::functor
