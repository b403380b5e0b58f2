/*
 * Registers the polarised amplitude functors for serialization. One macro list pairs each concrete
 * class with its name, a second holds their shared base, and the family macro at the end turns
 * both into the registration function declared in the header. The order of the entries is the
 * registration order.
 */
#include "ulvane/scattering/reftrans/polnreftrans_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/reftrans/polnreftrans_depth_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_layer_amplitude_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_wavevec_h.h"

// The registered classes in their registration order, with their names.
#define ULVANE_POLNREFTRANS_CLASSES(X)                                                                     \
    X(ulvane::scattering::reftrans::polnreftrans_refl_h<ulvane::core::functor_t<std::complex<double>>>,    \
      "polnreftrans_refl_handler")                                                                         \
    X(ulvane::scattering::reftrans::polnreftrans_trans_h<ulvane::core::functor_t<std::complex<double>>>,   \
      "polnreftrans_trans_handler")                                                                        \
    X(ulvane::scattering::reftrans::polnreftrans_propmat_h<ulvane::core::functor_t<std::complex<double>>>, \
      "polnreftrans_propmat_handler")                                                                      \
    X(ulvane::scattering::reftrans::polnreftrans_wfnorm_h<ulvane::core::functor_t<std::complex<double>>>,  \
      "polnreftrans_wfnorm_handler")                                                                       \
    X(ulvane::scattering::reftrans::polnreftrans_wavevec_h<ulvane::core::functor_t<std::complex<double>>>, \
      "polnreftrans_wavevec_handler")

// The base is abstract and has no name entry. Its type contains a comma that angle brackets do not
// shield from the preprocessor, so Y receives it as two macro arguments and has to accept that.
// The entries above avoid this by using the one-parameter aliases.
#define ULVANE_POLNREFTRANS_BASE(Y)                                                                  \
    Y(ulvane::scattering::reftrans::abc_polreftrans_h<ulvane::core::functor_t<std::complex<double>>, \
                                                      ulvane::scattering::reflectivity::magnetic_layerinfo_t>)

// Both lists are passed by name and expanded inside this macro, so they may be undefined only
// after it.
ULVANE_CLASS_FAMILY(ulvane::scattering::reftrans::register_polnreftrans_classes, ULVANE_POLNREFTRANS_CLASSES,
                    ULVANE_POLNREFTRANS_BASE)

#undef ULVANE_POLNREFTRANS_BASE
#undef ULVANE_POLNREFTRANS_CLASSES
