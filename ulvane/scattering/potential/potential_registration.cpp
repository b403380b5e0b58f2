#include "ulvane/scattering/potential/potential_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/potential/potentialh_h.h"

#define ULVANE_POTENTIAL_CLASSES(X)                                                                          \
    X(ulvane::scattering::potential::potentialh_h<ulvane::core::functor_t<std::complex<double>>>,            \
      "potential_handler")

namespace ulvane::core::serialization {
ULVANE_POTENTIAL_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace ulvane::scattering::potential {

void register_potential_classes() { ULVANE_POTENTIAL_CLASSES(ULVANE_REGISTER_CLASS_ROW) }

}  // namespace ulvane::scattering::potential

#undef ULVANE_POTENTIAL_CLASSES
