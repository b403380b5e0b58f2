// The Filon sine integrals over finite limits, and the complex Filon integrals.
#include "ulvane/core/integration/filon_h_impl.h"

namespace ulvane::core::integration {

#define ULVANE_FILON_INSTANCE(kind, prefix, N) template class kind(N);
ULVANE_FILON_SINE_CLASSES(ULVANE_FILON_INSTANCE)
#undef ULVANE_FILON_INSTANCE

}  // namespace ulvane::core::integration
