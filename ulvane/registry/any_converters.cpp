/*
 * Builds one row of plain function pointers for each handle type, so that code which knows a value
 * only by its run-time type can copy, save, load or reach the handle in it. A macro list pairs
 * each handle type with its archive functions, a template turns each pair into a row, and the
 * finished array is handed out as a span. The rows keep no values: those live in the caller's
 * std::any.
 */
#include "ulvane/registry/any_converters.h"

#include <complex>

#include "ulvane/core/data/data_t.h"
#include "ulvane/core/data/datastack_t.h"
#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/model/regressor_t.h"
#include "ulvane/core/optimizer/optimizer_t.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/layer/layer_t.h"
#include "ulvane/scattering/layer/layerstack_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/unitcell_t.h"
#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"
#include "ulvane/scattering/roughness/roughness_t.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::registry {

namespace {

using core::serialization::input_archive_t;
using core::serialization::output_archive_t;
namespace se = core::serialization;

// The archive functions are template arguments, so each static member is an ordinary function that
// fits the row's pointers without a context argument.
template <class H, void (*save)(output_archive_t&, const H&), void (*load)(input_archive_t&, H&)>
struct converters {
    // The pointer form of any_cast gives null for a null pointer, an empty value or any type other
    // than exactly H, and all three end in the same exception.
    static H& held(std::any* value) {
        H* handle = std::any_cast<H>(value);
        if (!handle) throw std::bad_any_cast();
        return *handle;
    }

    // The cast is unchecked, so the caller must have picked the row of the type that handle really
    // points to.
    static void to_any(const void* handle, std::any* destination) { *destination = *static_cast<const H*>(handle); }

    static void save_any(output_archive_t& ar, const std::any* source) {
        const H* handle = std::any_cast<H>(source);
        if (!handle) throw std::bad_any_cast();
        save(ar, *handle);
    }

    // A default H goes in first, because held finds only an H that is already there and load then
    // fills it in place. If load throws, the former value is already gone and the destination
    // still holds an H.
    static void load_any(input_archive_t& ar, std::any* destination) {
        *destination = H();
        load(ar, held(destination));
    }

    // The address points into the std::any itself and is good only until that value is assigned,
    // reset or destroyed.
    static void* get_from_any(std::any* value) { return &held(value); }

    // Different types may share a hash, so only the type comparison is conclusive.
    static any_converter_t row() {
        return {&typeid(H), std::type_index(typeid(H)).hash_code(), to_any, save_any, load_any, get_from_any};
    }
};

// The handle types with a row, in table order: X(handle, save, load). A handle type that
// Python may hold as a type-erased value gets one row here.
#define ULVANE_ANY_CONVERTER_ROWS(X)                                                   \
    X(core::parameter_t, se::save_parameter_t, se::load_parameter_t)                   \
    X(core::constraint_t, se::save_constraint_t, se::load_constraint_t)                \
    X(core::functor_t<double>, se::save_functor_t<double>, se::load_functor_t<double>) \
    X(core::functor_t<std::complex<double>>, se::save_functor_t<std::complex<double>>, \
      se::load_functor_t<std::complex<double>>)                                        \
    X(core::functor_t<bool>, se::save_functor_t<bool>, se::load_functor_t<bool>)       \
    X(core::data_t, se::save_data_t, se::load_data_t)                                  \
    X(core::datastack_t, se::save_datastack_t, se::load_datastack_t)                   \
    X(core::model_t, se::save_model_t, se::load_model_t)                               \
    X(core::modelstack_t, se::save_modelstack_t, se::load_modelstack_t)                \
    X(core::optimizer_t, se::save_optimizer_t, se::load_optimizer_t)                   \
    X(core::regressor_t, se::save_regressor_t, se::load_regressor_t)                   \
    X(core::cost_t, se::save_cost_t, se::load_cost_t)                                  \
    X(scattering::source_t, se::save_source_t, se::load_source_t)                      \
    X(scattering::material_t, se::save_material_t, se::load_material_t)                \
    X(scattering::layer_t, se::save_layer_t, se::load_layer_t)                         \
    X(scattering::multilayer_t, se::save_multilayer_t, se::load_multilayer_t)          \
    X(scattering::layerstack_t, se::save_layerstack_t, se::load_layerstack_t)          \
    X(scattering::roughness_t, se::save_roughness_t, se::load_roughness_t)             \
    X(scattering::shape_t, se::save_shape_t, se::load_shape_t)                         \
    X(scattering::geometry_t, se::save_geometry_t, se::load_geometry_t)                \
    X(scattering::unitcell_t, se::save_unitcell_t, se::load_unitcell_t)                \
    X(scattering::mdb_t, se::save_mdb_t, se::load_mdb_t)

#define ULVANE_ANY_CONVERTER_ROW(handle, save, load) converters<handle, save, load>::row(),
const any_converter_t rows[] = {ULVANE_ANY_CONVERTER_ROWS(ULVANE_ANY_CONVERTER_ROW)};
#undef ULVANE_ANY_CONVERTER_ROW
#undef ULVANE_ANY_CONVERTER_ROWS

}  // namespace

// The hashes are computed at run time, so a static initialiser in another source file may run
// before the rows are filled.
std::span<const any_converter_t> any_converters() { return rows; }

}  // namespace ulvane::registry
