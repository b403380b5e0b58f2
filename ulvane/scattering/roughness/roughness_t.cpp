/*
 * One macro call supplies the out-of-line definitions of the roughness handle, archive functions
 * included.
 */
#include "ulvane/scattering/roughness/roughness_t.h"

#include "ulvane/core/entities/handle_definitions.h"

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::roughness_t, ulvane::scattering::roughness::abc_roughness_i, CONSTRAINED,
                          ALLOW, save_roughness_t, load_roughness_t)
