#pragma once

namespace ulvane::scattering::strfac {

// The version, name and factory of the structure factors: "hard_sphere_handler",
// "steaky_hard_sphere_handler", "polycrystal_handler", "polycr_bkgr_handler",
// "continuous_lattice_1d_handler", "continuous_lattice_2d_handler", "descrete_lattice1d_handler"
// and "descrete_lattice2d_handler", in this order. Repeating it changes nothing.
void register_strfac_classes();

}  // namespace ulvane::scattering::strfac
