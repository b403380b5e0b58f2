/*
 * Expands the handle macro for the unit cell handle, naming its two archive functions.
 */
#include "ulvane/scattering/material/unitcell_t.h"

#include "ulvane/core/entities/handle_definitions.h"

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::unitcell_t, ulvane::scattering::material::abc_unitcell_i, CONSTRAINED,
                          ALLOW, save_unitcell_t, load_unitcell_t)
