/*
 * Pairs each structure factor handler, instantiated for a double functor, with its name string in
 * one macro list, and hands that list to the family macro to produce the registration function. A
 * new handler therefore needs its header included here and one entry in the list.
 */
#include "ulvane/scattering/strfac/strfac_registration.h"

#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/strfac/hard_sphere_h.h"
#include "ulvane/scattering/strfac/lattice_h.h"
#include "ulvane/scattering/strfac/polycrystal_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_STRFAC_CLASSES(X)                                                                             \
    X(scattering::strfac::hard_sphere_h<core::functor_t<double>>, "hard_sphere_handler")                     \
    X(scattering::strfac::steaky_hard_sphere_h<core::functor_t<double>>, "steaky_hard_sphere_handler")       \
    X(scattering::strfac::polycrystal_h<core::functor_t<double>>, "polycrystal_handler")                     \
    X(scattering::strfac::polycr_bkgr_h<core::functor_t<double>>, "polycr_bkgr_handler")                     \
    X(scattering::strfac::continuous_lattice_1d_h<core::functor_t<double>>, "continuous_lattice_1d_handler") \
    X(scattering::strfac::continuous_lattice_2d_h<core::functor_t<double>>, "continuous_lattice_2d_handler") \
    X(scattering::strfac::descrete_lattice1d_h<core::functor_t<double>>, "descrete_lattice1d_handler")       \
    X(scattering::strfac::descrete_lattice2d_h<core::functor_t<double>>, "descrete_lattice2d_handler")

// The list is passed by its bare name, so it expands only inside this call and must stay defined
// until then. Its class names omit the ulvane prefix and so must resolve from within that
// namespace.
ULVANE_CLASS_FAMILY(ulvane::scattering::strfac::register_strfac_classes, ULVANE_STRFAC_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_STRFAC_CLASSES
