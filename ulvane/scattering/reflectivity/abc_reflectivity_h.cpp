/*
 * Instantiates the reflectivity base for four record kinds, so that its member definitions, which
 * live in the _impl header, are compiled here. For each kind the macro emits the base class and
 * the member_handler_h it derives from. A further kind needs its own macro line and the header
 * that defines its record.
 */
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/layerinfo/magnetic_layer_records.h"
#include "ulvane/scattering/reflectivity/abc_reflectivity_h_impl.h"

// The base for each record kind, with its visits and record.
#define ULVANE_REFLECTIVITY_BASE(R)                                                                           \
    template class ulvane::scattering::reflectivity::abc_reflectivity_h<ulvane::core::functor_t<double>,      \
                                                                        ulvane::scattering::reflectivity::R>; \
    template class ulvane::core::member_handler_h<                                                            \
        ulvane::scattering::reflectivity::abc_reflectivity_h<ulvane::core::functor_t<double>,                 \
                                                             ulvane::scattering::reflectivity::R>,            \
        ulvane::scattering::reflectivity::abc_layered_functor_h<ulvane::core::functor_t<double>,              \
                                                                ulvane::scattering::reflectivity::R>,         \
        ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<double>>>;
// The argument is pasted behind the namespace qualifier, so it must be an unqualified name from
// that namespace; the expansion already ends in a semicolon.
ULVANE_REFLECTIVITY_BASE(layerinfo_parratt_t)
ULVANE_REFLECTIVITY_BASE(layerinfo_kinematic_t)
ULVANE_REFLECTIVITY_BASE(layerinfo_matrix_t)
ULVANE_REFLECTIVITY_BASE(magnetic_layerinfo_t)
#undef ULVANE_REFLECTIVITY_BASE
