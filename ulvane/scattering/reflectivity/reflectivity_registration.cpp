#include "ulvane/scattering/reflectivity/reflectivity_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/reflectivity/specrefl_dynamic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_kinematic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_matrix_lr_h.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"
#include "ulvane/scattering/reftrans/reftrans_refl_h.h"
#include "ulvane/scattering/reftrans/reftrans_scatvec_h.h"
#include "ulvane/scattering/reftrans/reftrans_trans_h.h"
#include "ulvane/scattering/reftrans/reftrans_wf_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_REFLECTIVITY_CLASSES(X)                                                                 \
    X(ulvane::scattering::reftrans::reftrans_refl_h<ulvane::core::functor_t<std::complex<double>>>,    \
      "reftrans_refl_handler")                                                                         \
    X(ulvane::scattering::reftrans::reftrans_trans_h<ulvane::core::functor_t<std::complex<double>>>,   \
      "reftrans_trans_handler")                                                                        \
    X(ulvane::scattering::reftrans::reftrans_scatvec_h<ulvane::core::functor_t<std::complex<double>>>, \
      "reftrans_scatvec_handler")                                                                      \
    X(ulvane::scattering::reftrans::reftrans_wf_h<ulvane::core::functor_t<std::complex<double>>>,      \
      "reftrans_wf_handler")                                                                           \
    X(ulvane::scattering::reflectivity::specrefl_dynamic_h<ulvane::core::functor_t<double>>,           \
      "specrefl_dynamic_handler")                                                                      \
    X(ulvane::scattering::reflectivity::specrefl_kinematic_h<ulvane::core::functor_t<double>>,         \
      "specrefl_kinematic_handler")                                                                    \
    X(ulvane::scattering::reflectivity::specrefl_parratt_h<ulvane::core::functor_t<double>>,           \
      "specrefl_parratt_handler")                                                                      \
    X(ulvane::scattering::reflectivity::specrefl_matrix_lr_h<ulvane::core::functor_t<double>>,         \
      "specrefl_matrix_lr_handler")

#define ULVANE_REFLECTIVITY_VERSIONED(Y)                                                          \
    Y(ulvane::scattering::reftrans::abc_reftrans_h<ulvane::core::functor_t<std::complex<double>>, \
                                                   ulvane::scattering::reflectivity::layerinfo_matrix_t>)

ULVANE_CLASS_FAMILY(ulvane::scattering::reflectivity::register_reflectivity_classes, ULVANE_REFLECTIVITY_CLASSES,
                    ULVANE_REFLECTIVITY_VERSIONED)

#undef ULVANE_REFLECTIVITY_VERSIONED
#undef ULVANE_REFLECTIVITY_CLASSES
