/*
 * Registers the library's classes by walking a fixed table of registration functions from top to
 * bottom, once while the library loads and again whenever the walk is called explicitly. The table
 * is a compile-time constant, so it is complete before the load-time walk begins. Position in the
 * table is what decides the order: core families come first and the scattering families after
 * them, and a new row must stand below the rows whose registrations it needs.
 */
#include "ulvane/registry/startup_registration.h"

#include "ulvane/core/data/data_registration.h"
#include "ulvane/core/derivative/numderiv_registration.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/distribution_nodes.h"
#include "ulvane/core/functor/functor_registration.h"
#include "ulvane/core/integration/agk_registration.h"
#include "ulvane/core/integration/convol_registration.h"
#include "ulvane/core/integration/filon_registration.h"
#include "ulvane/core/integration/wint_registration.h"
#include "ulvane/core/model/model_registration.h"
#include "ulvane/core/optimizer/de_sa_registration.h"
#include "ulvane/core/optimizer/optimizer_registration.h"
#include "ulvane/scattering/ff/ff_registration.h"
#include "ulvane/scattering/geometry/geometry_registration.h"
#include "ulvane/scattering/layer/layer_registration.h"
#include "ulvane/scattering/material/material_registration.h"
#include "ulvane/scattering/mdb/mdb_registration.h"
#include "ulvane/scattering/multilayer/multilayer_registration.h"
#include "ulvane/scattering/potential/potential_registration.h"
#include "ulvane/scattering/profile/profile_registration.h"
#include "ulvane/scattering/reflectivity/pnr_registration.h"
#include "ulvane/scattering/reflectivity/reflectivity_registration.h"
#include "ulvane/scattering/reftrans/polnreftrans_registration.h"
#include "ulvane/scattering/reftrans/reftrans_registration.h"
#include "ulvane/scattering/roughness/roughness_registration.h"
#include "ulvane/scattering/shape/shape_registration.h"
#include "ulvane/scattering/source/source_registration.h"
#include "ulvane/scattering/strfac/strfac_registration.h"

namespace ulvane::registry {

namespace {

namespace entities = core::entities;
namespace functor = core::functor;
namespace sc = scattering;

// One row per registration function, in family order; a family defines its function with
// ULVANE_CLASS_FAMILY in its own registration file, and a family split over several functions
// has one row for each, in the order they must run.
constexpr startup_family_t families[] = {
    {1, entities::register_setting_classes},
    {2, entities::register_constraint_classes},
    {3, entities::register_parameter_classes},
    {4, entities::register_variable_class},
    {5, functor::register_functor_classes},
    {6, functor::register_distribution_classes},
    {7, core::integration::register_agk_classes},
    {7, core::integration::register_filon_classes},
    {8, core::derivative::register_numderiv_classes},
    {9, core::integration::register_convol_classes},
    {9, core::integration::register_wint_classes},
    {10, core::data::register_data_classes},
    {10, core::model::register_model_handle_versions},
    {10, core::optimizer::register_optimizer_handle_version},
    {10, core::model::register_model_classes},
    {10, core::optimizer::register_optimizer_classes},
    {10, core::optimizer::register_global_optimizer_classes},
    {11, sc::mdb::register_mdb_classes},
    {12, sc::source::register_source_classes},
    {12, sc::material::register_material_classes},
    {12, sc::material::register_unitcell_classes},
    {12, sc::mdb::register_mdb_handler_class},
    {12, sc::ff::register_ff_classes},
    {12, sc::geometry::register_geometry_classes},
    {12, sc::shape::register_shape_classes},
    {12, sc::potential::register_potential_classes},
    {12, sc::profile::register_profile_classes},
    {12, sc::multilayer::register_multilayer_classes},
    {12, sc::layer::register_layer_classes},
    {12, sc::roughness::register_roughness_classes},
    {12, sc::multilayer::register_multilayer_handle_version},
    {12, sc::layer::register_layer_handle_versions},
    {12, sc::roughness::register_roughness_handle_version},
    {12, sc::strfac::register_strfac_classes},
    {12, sc::reftrans::register_reftrans_classes},
    {12, sc::reflectivity::register_reflectivity_classes},
    {12, sc::reftrans::register_reftrans_base_version},
    {12, sc::reflectivity::register_pnr_classes},
    {12, sc::reftrans::register_polnreftrans_classes},
};

}  // namespace

// Gives a view of the constant table without running anything. The rows have static storage, so
// the span stays valid for as long as the library is loaded, and it can be read before or after
// registration.
std::span<const startup_family_t> startup_families() { return families; }

// Nothing here remembers an earlier call, so each call runs every row again, on top of the walk
// made by the initialiser of registered_at_load. That first walk happens during static
// initialisation, whose order between source files the language leaves open: a registration
// function must not count on a dynamically initialised global of another file being ready.
void register_startup_classes() {
    // The loop goes by position and never reads the number that starts a row. Rows that share a
    // number therefore still have an order: of those marked 10, the data classes run first, then
    // the model and optimizer handle versions, and only then the model classes. Nothing is caught
    // here, so an exception from one row leaves the earlier rows registered and the later ones not
    // run.
    for (const startup_family_t& family : families) family.register_classes();
}

namespace {

// The library's own static initialisation: every class is known before Python can reach it.
[[maybe_unused]] const bool registered_at_load = (register_startup_classes(), true);

}  // namespace

}  // namespace ulvane::registry
