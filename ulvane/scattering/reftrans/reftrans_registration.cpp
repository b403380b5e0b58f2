/*
 * Builds two registration functions for the reflection and transmission functors out of two macro
 * lists. One list pairs the four concrete functor classes with the names they are registered
 * under, and the other holds the layerinfo_matrix_t form of their base. Each list is handed to the
 * family macro in its own call, so the classes and the base version can be registered at different
 * points of the start-up order.
 */
#include "ulvane/scattering/reftrans/reftrans_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/reftrans/reftrans_refl_h.h"
#include "ulvane/scattering/reftrans/reftrans_scatvec_h.h"
#include "ulvane/scattering/reftrans/reftrans_trans_h.h"
#include "ulvane/scattering/reftrans/reftrans_wf_h.h"

// The registered classes in their registration order, with their names.
// clang-format off
#define ULVANE_REFTRANS_CLASSES(X)                                                                     \
    X(ulvane::scattering::reftrans::reftrans_refl_h<ulvane::core::functor_t<std::complex<double>>>,    \
      "reftrans_refl_handler")                                                                         \
    X(ulvane::scattering::reftrans::reftrans_trans_h<ulvane::core::functor_t<std::complex<double>>>,   \
      "reftrans_trans_handler")                                                                        \
    X(ulvane::scattering::reftrans::reftrans_scatvec_h<ulvane::core::functor_t<std::complex<double>>>, \
      "reftrans_scatvec_handler")                                                                      \
    X(ulvane::scattering::reftrans::reftrans_wf_h<ulvane::core::functor_t<std::complex<double>>>,      \
      "reftrans_wf_handler")
// clang-format on

#define ULVANE_REFTRANS_BASE(Y)                                                                   \
    Y(ulvane::scattering::reftrans::abc_reftrans_h<ulvane::core::functor_t<std::complex<double>>, \
                                                   ulvane::scattering::reflectivity::layerinfo_matrix_t>)

// Each call fills one half of the family and passes an empty list for the other. The base's
// template arguments contain a comma, which the preprocessor takes as an argument separator, so Y
// receives two macro arguments there.
ULVANE_CLASS_FAMILY(ulvane::scattering::reftrans::register_reftrans_classes, ULVANE_REFTRANS_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)
ULVANE_CLASS_FAMILY(ulvane::scattering::reftrans::register_reftrans_base_version, ULVANE_NO_CLASSES,
                    ULVANE_REFTRANS_BASE)

#undef ULVANE_REFTRANS_BASE
#undef ULVANE_REFTRANS_CLASSES
