/*
 * Lists the material and unit-cell classes with their registered names and turns each list into a
 * registration function. A list is a macro that applies its argument X to every pair of class and
 * name; it is handed to ULVANE_CLASS_FAMILY by name, so the family macro decides what X does with
 * a pair. The order of the entries is the order of registration. Every plain material class is
 * followed by its graded counterpart. The by-formula density and sld classes are alike but for
 * their variant argument, which keeps them distinct types, so that each can carry a name of its
 * own.
 */
#include "ulvane/scattering/material/material_registration.h"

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

// The registered classes of each family in their registration order, with their names.
#define ULVANE_MATERIAL_CLASSES(X)                                                                                    \
    X(scattering::material::generic_material_h<scattering::material_t>, "generic_material_handler")                   \
    X(scattering::material::gradient_generic_material_h<scattering::material_t>, "gradient_generic_material_handler") \
    X(scattering::material::crystal_material_h<scattering::material_t>, "crystal_material_handler")                   \
    X(scattering::material::gradient_crystal_material_h<scattering::material_t>, "gradient_crystal_material_handler") \
    X(scattering::material::amorphous_material_h<scattering::material_t>, "amorphous_material_handler")               \
    X(scattering::material::gradient_amorphous_material_h<scattering::material_t>,                                    \
      "gradient_amorphous_material_handler")                                                                          \
    X(scattering::material::mdb_amorphous_material_h<scattering::material_t>, "mdb_amorphous_material_handler")       \
    X(scattering::material::gradient_mdb_amorphous_material_h<scattering::material_t>,                                \
      "gradient_mdb_amorphous_material_handler")                                                                      \
    X(scattering::material::mdb_amorphous_by_mid_density_material_h<scattering::material_t>,                          \
      "mdb_amorphous_by_mid_density_material_handler")                                                                \
    X(scattering::material::gradient_mdb_amorphous_by_mid_density_material_h<scattering::material_t>,                 \
      "gradient_mdb_amorphous_by_mid_density_material_handler")                                                       \
    X(scattering::material::mdb_amorphous_by_mid_sld_material_h<scattering::material_t>,                              \
      "mdb_amorphous_by_mid_sld_material_handler")                                                                    \
    X(scattering::material::gradient_mdb_amorphous_by_mid_sld_material_h<scattering::material_t>,                     \
      "gradient_mdb_amorphous_by_mid_sld_material_handler")                                                           \
    X(scattering::material::mdb_amorphous_by_formula_density_material_h<scattering::material_t>,                      \
      "mdb_amorphous_by_formula_density_material_handler")                                                            \
    X(scattering::material::gradient_mdb_amorphous_by_formula_density_material_h<scattering::material_t>,             \
      "gradient_mdb_amorphous_by_formula_density_material_handler")                                                   \
    X(scattering::material::mdb_amorphous_by_formula_sld_material_h<scattering::material_t>,                          \
      "mdb_amorphous_by_formula_sld_material_handler")                                                                \
    X(scattering::material::gradient_mdb_amorphous_by_formula_sld_material_h<scattering::material_t>,                 \
      "gradient_mdb_amorphous_by_formula_sld_material_handler")                                                       \
    X(scattering::material::mdb_crystal_material_h<scattering::material_t>, "mdb_crystal_material_handler")           \
    X(scattering::material::gradient_mdb_crystal_material_h<scattering::material_t>,                                  \
      "gradient_mdb_crystal_material_handler")

// One template serves both kinds of cell here: parameter_t members make the plain class,
// functor_t<double> members the graded one. ULVANE_CLASS encloses each type because angle brackets
// do not shield a comma from the preprocessor: written bare, the first entry would be split after
// scattering::unitcell_t and give X three arguments instead of two. The material entries have a
// single template argument each and need no wrapper.
#define ULVANE_UNITCELL_CLASSES(X)                                                                                   \
    X(ULVANE_CLASS(scattering::material::unitcell_h<scattering::unitcell_t, core::parameter_t>), "unitcell_handler") \
    X(ULVANE_CLASS(scattering::material::unitcell_h<scattering::unitcell_t, core::functor_t<double>>),               \
      "gradient_unitcell_handler")                                                                                   \
    X(ULVANE_CLASS(scattering::material::strained_unitcell_h<scattering::unitcell_t, core::parameter_t>),            \
      "strained_unitcell_handler")                                                                                   \
    X(ULVANE_CLASS(scattering::material::strained_unitcell_h<scattering::unitcell_t, core::functor_t<double>>),      \
      "gradient_strained_unitcell_handler")

// The handle has a version but no entry in the class list, which holds the implementations behind
// it. Its name is qualified from ulvane down, whereas the class entries start at scattering or
// core and resolve only where the names of ulvane are in scope.
#define ULVANE_MATERIAL_VERSIONED(Y) Y(ulvane::scattering::material_t)

// Each use defines one of the two functions declared in the header, under its full name because
// this code stands outside any namespace. The lists are expanded here, not where they are defined,
// so the #undef lines must come after both uses.
ULVANE_CLASS_FAMILY(ulvane::scattering::material::register_material_classes, ULVANE_MATERIAL_CLASSES,
                    ULVANE_MATERIAL_VERSIONED)
ULVANE_CLASS_FAMILY(ulvane::scattering::material::register_unitcell_classes, ULVANE_UNITCELL_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_MATERIAL_CLASSES
#undef ULVANE_MATERIAL_VERSIONED
#undef ULVANE_UNITCELL_CLASSES
