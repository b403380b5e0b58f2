/*
 * Expands the shared handle definitions for geometry_t, with its save and load functions.
 */
#include "ulvane/scattering/geometry/geometry_t.h"

#include "ulvane/core/entities/handle_definitions.h"

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::geometry_t, ulvane::scattering::geometry::abc_geometry_i, CONSTRAINED,
                          ALLOW, save_geometry_t, load_geometry_t)
