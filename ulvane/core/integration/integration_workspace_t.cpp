/*
 * Instantiates the 1000-interval workspace that the header declares as extern template.
 */
#include "ulvane/core/integration/integration_workspace_t.h"

namespace ulvane::core::integration {

template class integration_workspace_t<1000>;

}  // namespace ulvane::core::integration
