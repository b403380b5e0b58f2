/*
 * Instantiates the shared handle definitions for layer stacks, naming their save and load
 * functions.
 */
#include "ulvane/scattering/layer/layerstack_t.h"

#include "ulvane/core/entities/handle_definitions.h"

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::layerstack_t, ulvane::scattering::layer::abc_layerstack_i, CONSTRAINED,
                          ALLOW, save_layerstack_t, load_layerstack_t)
