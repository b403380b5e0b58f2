/*
 * Builds register_reflectivity_classes from an X-macro list of the four specular calculators, each
 * instantiated for functor_t<double>. An entry holds the class type and its handler name, and its
 * place in the list sets its place in the registration order.
 */
#include "ulvane/scattering/reflectivity/reflectivity_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/reflectivity/specrefl_dynamic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_kinematic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_matrix_lr_h.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_REFLECTIVITY_CLASSES(X)                                                         \
    X(ulvane::scattering::reflectivity::specrefl_dynamic_h<ulvane::core::functor_t<double>>,   \
      "specrefl_dynamic_handler")                                                              \
    X(ulvane::scattering::reflectivity::specrefl_kinematic_h<ulvane::core::functor_t<double>>, \
      "specrefl_kinematic_handler")                                                            \
    X(ulvane::scattering::reflectivity::specrefl_parratt_h<ulvane::core::functor_t<double>>,   \
      "specrefl_parratt_handler")                                                              \
    X(ulvane::scattering::reflectivity::specrefl_matrix_lr_h<ulvane::core::functor_t<double>>, \
      "specrefl_matrix_lr_handler")

// The list goes in unexpanded, since a function-like macro name expands only when a parenthesis
// follows; the family macro supplies X, so the list can be undefined only after this expansion.
ULVANE_CLASS_FAMILY(ulvane::scattering::reflectivity::register_reflectivity_classes, ULVANE_REFLECTIVITY_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_REFLECTIVITY_CLASSES
