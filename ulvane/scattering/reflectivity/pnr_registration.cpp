#include "ulvane/scattering/reflectivity/pnr_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/reflectivity/pnr_maranville_h.h"
#include "ulvane/scattering/reflectivity/pnr_specrefl_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_depth_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_layer_amplitude_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_wavevec_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_PNR_CLASSES(X)                                                                                        \
    X(ulvane::scattering::reflectivity::pnr_specrefl_h<ulvane::core::functor_t<double>>, "pnr_specrefl_handler")     \
    X(ulvane::scattering::reflectivity::pnr_maranville_h<ulvane::core::functor_t<double>>, "pnr_maranville_handler") \
    X(ulvane::scattering::reftrans::polnreftrans_refl_h<ulvane::core::functor_t<std::complex<double>>>,              \
      "polnreftrans_refl_handler")                                                                                   \
    X(ulvane::scattering::reftrans::polnreftrans_trans_h<ulvane::core::functor_t<std::complex<double>>>,             \
      "polnreftrans_trans_handler")                                                                                  \
    X(ulvane::scattering::reftrans::polnreftrans_propmat_h<ulvane::core::functor_t<std::complex<double>>>,           \
      "polnreftrans_propmat_handler")                                                                                \
    X(ulvane::scattering::reftrans::polnreftrans_wfnorm_h<ulvane::core::functor_t<std::complex<double>>>,            \
      "polnreftrans_wfnorm_handler")                                                                                 \
    X(ulvane::scattering::reftrans::polnreftrans_wavevec_h<ulvane::core::functor_t<std::complex<double>>>,           \
      "polnreftrans_wavevec_handler")

#define ULVANE_PNR_VERSIONED(Y)                                                                      \
    Y(ulvane::scattering::reftrans::abc_polreftrans_h<ulvane::core::functor_t<std::complex<double>>, \
                                                      ulvane::scattering::reflectivity::magnetic_layerinfo_t>)

ULVANE_CLASS_FAMILY(ulvane::scattering::reflectivity::register_pnr_classes, ULVANE_PNR_CLASSES, ULVANE_PNR_VERSIONED)

#undef ULVANE_PNR_VERSIONED
#undef ULVANE_PNR_CLASSES
