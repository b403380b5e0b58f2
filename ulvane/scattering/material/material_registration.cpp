#include "ulvane/scattering/material/material_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/material/crystal_material_h.h"
#include "ulvane/scattering/material/generic_material_h.h"
#include "ulvane/scattering/material/gradient_material_h.h"
#include "ulvane/scattering/material/mdb_amorphous_keyed_material_h.h"
#include "ulvane/scattering/material/mdb_amorphous_material_h.h"
#include "ulvane/scattering/material/mdb_crystal_material_h.h"
#include "ulvane/scattering/material/strained_unitcell_h.h"
#include "ulvane/scattering/material/unitcell_h.h"

namespace ulvane::scattering::material {

namespace {

using generic_material_handler = generic_material_h<material_t>;
using gradient_generic_material_handler = gradient_generic_material_h<material_t>;
using crystal_material_handler = crystal_material_h<material_t>;
using gradient_crystal_material_handler = gradient_crystal_material_h<material_t>;
using amorphous_material_handler = amorphous_material_h<material_t>;
using gradient_amorphous_material_handler = gradient_amorphous_material_h<material_t>;
using mdb_amorphous_material_handler = mdb_amorphous_material_h<material_t>;
using gradient_mdb_amorphous_material_handler = gradient_mdb_amorphous_material_h<material_t>;
using mdb_amorphous_by_mid_density_material_handler = mdb_amorphous_by_mid_density_material_h<material_t>;
using gradient_mdb_amorphous_by_mid_density_material_handler =
    gradient_mdb_amorphous_by_mid_density_material_h<material_t>;
using mdb_amorphous_by_mid_sld_material_handler = mdb_amorphous_by_mid_sld_material_h<material_t>;
using gradient_mdb_amorphous_by_mid_sld_material_handler = gradient_mdb_amorphous_by_mid_sld_material_h<material_t>;
using mdb_amorphous_by_formula_density_material_handler = mdb_amorphous_by_formula_density_material_h<material_t>;
using gradient_mdb_amorphous_by_formula_density_material_handler =
    gradient_mdb_amorphous_by_formula_density_material_h<material_t>;
using mdb_amorphous_by_formula_sld_material_handler = mdb_amorphous_by_formula_sld_material_h<material_t>;
using gradient_mdb_amorphous_by_formula_sld_material_handler =
    gradient_mdb_amorphous_by_formula_sld_material_h<material_t>;
using mdb_crystal_material_handler = mdb_crystal_material_h<material_t>;
using gradient_mdb_crystal_material_handler = gradient_mdb_crystal_material_h<material_t>;
using unitcell_handler = unitcell_h<unitcell_t, core::parameter_t>;
using gradient_unitcell_handler = unitcell_h<unitcell_t, core::functor_t<double>>;
using strained_unitcell_handler = strained_unitcell_h<unitcell_t, core::parameter_t>;
using gradient_strained_unitcell_handler = strained_unitcell_h<unitcell_t, core::functor_t<double>>;

}  // namespace

}  // namespace ulvane::scattering::material

// The registered classes of each family in their registration order, with their names.
#define ULVANE_MATERIAL_CLASSES(X)                                                                              \
    X(ulvane::scattering::material::generic_material_handler, "generic_material_handler")                       \
    X(ulvane::scattering::material::gradient_generic_material_handler, "gradient_generic_material_handler")     \
    X(ulvane::scattering::material::crystal_material_handler, "crystal_material_handler")                       \
    X(ulvane::scattering::material::gradient_crystal_material_handler, "gradient_crystal_material_handler")     \
    X(ulvane::scattering::material::amorphous_material_handler, "amorphous_material_handler")                   \
    X(ulvane::scattering::material::gradient_amorphous_material_handler, "gradient_amorphous_material_handler") \
    X(ulvane::scattering::material::mdb_amorphous_material_handler, "mdb_amorphous_material_handler")           \
    X(ulvane::scattering::material::gradient_mdb_amorphous_material_handler,                                    \
      "gradient_mdb_amorphous_material_handler")                                                                \
    X(ulvane::scattering::material::mdb_amorphous_by_mid_density_material_handler,                              \
      "mdb_amorphous_by_mid_density_material_handler")                                                          \
    X(ulvane::scattering::material::gradient_mdb_amorphous_by_mid_density_material_handler,                     \
      "gradient_mdb_amorphous_by_mid_density_material_handler")                                                 \
    X(ulvane::scattering::material::mdb_amorphous_by_mid_sld_material_handler,                                  \
      "mdb_amorphous_by_mid_sld_material_handler")                                                              \
    X(ulvane::scattering::material::gradient_mdb_amorphous_by_mid_sld_material_handler,                         \
      "gradient_mdb_amorphous_by_mid_sld_material_handler")                                                     \
    X(ulvane::scattering::material::mdb_amorphous_by_formula_density_material_handler,                          \
      "mdb_amorphous_by_formula_density_material_handler")                                                      \
    X(ulvane::scattering::material::gradient_mdb_amorphous_by_formula_density_material_handler,                 \
      "gradient_mdb_amorphous_by_formula_density_material_handler")                                             \
    X(ulvane::scattering::material::mdb_amorphous_by_formula_sld_material_handler,                              \
      "mdb_amorphous_by_formula_sld_material_handler")                                                          \
    X(ulvane::scattering::material::gradient_mdb_amorphous_by_formula_sld_material_handler,                     \
      "gradient_mdb_amorphous_by_formula_sld_material_handler")                                                 \
    X(ulvane::scattering::material::mdb_crystal_material_handler, "mdb_crystal_material_handler")               \
    X(ulvane::scattering::material::gradient_mdb_crystal_material_handler, "gradient_mdb_crystal_material_handler")

#define ULVANE_UNITCELL_CLASSES(X)                                                          \
    X(ulvane::scattering::material::unitcell_handler, "unitcell_handler")                   \
    X(ulvane::scattering::material::gradient_unitcell_handler, "gradient_unitcell_handler") \
    X(ulvane::scattering::material::strained_unitcell_handler, "strained_unitcell_handler") \
    X(ulvane::scattering::material::gradient_strained_unitcell_handler, "gradient_strained_unitcell_handler")

namespace ulvane::core::serialization {
ULVANE_MATERIAL_CLASSES(ULVANE_REGISTERED_NAME_ROW)
ULVANE_UNITCELL_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace ulvane::scattering::material {

void register_material_classes() {
    ULVANE_MATERIAL_CLASSES(ULVANE_REGISTER_CLASS_ROW)
    core::serialization::register_class_version(core::serialization::type_hash<material_t>(), 0);
}

void register_unitcell_classes() { ULVANE_UNITCELL_CLASSES(ULVANE_REGISTER_CLASS_ROW) }

}  // namespace ulvane::scattering::material

#undef ULVANE_MATERIAL_CLASSES
#undef ULVANE_UNITCELL_CLASSES
