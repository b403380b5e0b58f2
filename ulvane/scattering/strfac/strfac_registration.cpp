#include "ulvane/scattering/strfac/strfac_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/class_versions.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/strfac/hard_sphere_h.h"
#include "ulvane/scattering/strfac/lattice_h.h"
#include "ulvane/scattering/strfac/polycrystal_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_STRFAC_CLASSES(X)                                                                      \
    X(ulvane::scattering::strfac::hard_sphere_h<ulvane::core::functor_t<double>>, "hard_sphere_handler")                         \
    X(ulvane::scattering::strfac::steaky_hard_sphere_h<ulvane::core::functor_t<double>>, "steaky_hard_sphere_handler")           \
    X(ulvane::scattering::strfac::polycrystal_h<ulvane::core::functor_t<double>>, "polycrystal_handler")                         \
    X(ulvane::scattering::strfac::polycr_bkgr_h<ulvane::core::functor_t<double>>, "polycr_bkgr_handler")                         \
    X(ulvane::scattering::strfac::continuous_lattice_1d_h<ulvane::core::functor_t<double>>, "continuous_lattice_1d_handler")     \
    X(ulvane::scattering::strfac::continuous_lattice_2d_h<ulvane::core::functor_t<double>>, "continuous_lattice_2d_handler")     \
    X(ulvane::scattering::strfac::descrete_lattice1d_h<ulvane::core::functor_t<double>>, "descrete_lattice1d_handler")           \
    X(ulvane::scattering::strfac::descrete_lattice2d_h<ulvane::core::functor_t<double>>, "descrete_lattice2d_handler")

namespace ulvane::core::serialization {
ULVANE_STRFAC_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace ulvane::scattering::strfac {

void register_strfac_classes() { ULVANE_STRFAC_CLASSES(ULVANE_REGISTER_CLASS_ROW) }

}  // namespace ulvane::scattering::strfac

#undef ULVANE_STRFAC_CLASSES
