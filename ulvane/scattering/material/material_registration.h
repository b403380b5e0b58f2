#pragma once

namespace ulvane::scattering::material {

// The version, name and factory of each material class, in registration order ("generic_material_handler",
// "gradient_generic_material_handler", "crystal_material_handler", ..., "gradient_mdb_crystal_material_handler"),
// then the version of material_t. Repeating it changes nothing.
void register_material_classes();

// The version, name and factory of "unitcell_handler", "gradient_unitcell_handler",
// "strained_unitcell_handler" and "gradient_strained_unitcell_handler", in this order.
// Repeating it changes nothing.
void register_unitcell_classes();

}  // namespace ulvane::scattering::material
