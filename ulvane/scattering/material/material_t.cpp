/*
 * Wraps a material implementation in its handle and defines the handle's remaining functions.
 */
#include "ulvane/scattering/material/material_t.h"

#include <utility>

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::scattering {

// Ownership moves into the handle; the caller's pointer ends up null.
material_t material_t::make_from_handler(std::unique_ptr<material::abc_material_i> impl) {
    return material_t(std::move(impl));
}

}  // namespace ulvane::scattering

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::material_t, ulvane::scattering::material::abc_material_i, CONSTRAINED,
                          REFUSE, save_material_t, load_material_t)
