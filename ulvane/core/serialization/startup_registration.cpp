/*
 * Registers the class families by walking one constant table from first row to last, and runs that
 * walk while the library's static objects are initialised. Each row pairs a number with a
 * registration function; the walk calls the function and leaves the number unread. The same table
 * is handed out as a span, so other code can go through the families itself.
 */
#include "ulvane/core/serialization/startup_registration.h"

#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/derivative/numderiv_registration.h"
#include "ulvane/core/functor/distribution_nodes.h"
#include "ulvane/core/functor/functor_registration.h"
#include "ulvane/core/integration/agk_registration.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/ff/ff_registration.h"
#include "ulvane/scattering/geometry/geometry_registration.h"
#include "ulvane/scattering/layer/layer_registration.h"
#include "ulvane/scattering/material/material_registration.h"
#include "ulvane/scattering/mdb/mdb_registration.h"
#include "ulvane/scattering/potential/potential_registration.h"
#include "ulvane/scattering/shape/shape_registration.h"
#include "ulvane/scattering/source/source_registration.h"
#include "ulvane/scattering/strfac/strfac_registration.h"

namespace ulvane::core::serialization {

// Must stand before the function below: the registration reads registered_name<variable_t>::value,
// and the primary template is declared without a definition.
ULVANE_REGISTERED_NAME_ROW(variable_t, "variable")

void register_variable_class() { ULVANE_REGISTER_CLASS_ROW(variable_t, "variable") }

namespace {

namespace mdb = scattering::mdb;

// Array order alone decides the order of registration. It matters where two rows give the same
// key, since the registry keeps the first entry. Being constexpr, the table is ready before
// dynamic initialisers run, so the start-up call below can read it.
constexpr startup_family_t families[] = {
    {1, entities::register_setting_classes},
    {2, entities::register_constraint_classes},
    {3, entities::register_parameter_classes},
    {4, register_variable_class},
    {5, functor::register_functor_classes},
    {6, functor::register_distribution_classes},
    {7, integration::register_agk_classes},
    {8, derivative::register_numderiv_classes},
    {11, mdb::register_mdb_classes},
    {12, scattering::source::register_source_classes},
    {12, scattering::material::register_material_classes},
    {12, scattering::material::register_unitcell_classes},
    {12, mdb::register_mdb_handler_class},
    {12, scattering::ff::register_ff_classes},
    {12, scattering::geometry::register_geometry_classes},
    {12, scattering::shape::register_shape_classes},
    {12, scattering::potential::register_potential_classes},
    {12, scattering::layer::register_layer_classes},
    {12, scattering::strfac::register_strfac_classes},
};

}  // namespace

std::span<const startup_family_t> startup_families() { return families; }

void register_startup_classes() {
    // The registry maps are written without a lock, so no other thread may use them until this
    // loop ends.
    for (const startup_family_t& family : families) family.register_classes();
}

namespace {

// The library's own static initialisation: every class is known before Python can reach it.
[[maybe_unused]] const bool registered_at_load = (register_startup_classes(), true);

}  // namespace

}  // namespace ulvane::core::serialization
