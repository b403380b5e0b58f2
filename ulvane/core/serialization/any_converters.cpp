/*
 * Builds the fixed table that lets code holding a std::any fill, save, load or reach its content
 * without naming the handle type. One template wraps each type's save and load functions in
 * type-erased ones, and a row pairs their addresses with the type's type_info and hash. The macro
 * list decides which types have a row and in what order.
 */
#include "ulvane/core/serialization/any_converters.h"

#include <complex>

#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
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

namespace ulvane::core::serialization {

namespace {

// The save and load functions are template arguments, so each member is a plain function whose
// address fits a row.
template <class H, void (*save)(output_archive_t&, const H&), void (*load)(input_archive_t&, H&)>
struct converters {
    // The pointer form of any_cast gives null for an empty any or a type other than exactly H; the
    // throw lets callers rely on the reference.
    static H& held(std::any* value) {
        H* handle = std::any_cast<H>(value);
        if (!handle) throw std::bad_any_cast();
        return *handle;
    }

    // The void pointer carries no type, so the caller must pass the address of an H; a copy of it
    // replaces what the any held.
    static void to_any(const void* handle, std::any* destination) { *destination = *static_cast<const H*>(handle); }

    static void save_any(output_archive_t& ar, const std::any* source) {
        const H* handle = std::any_cast<H>(source);
        if (!handle) throw std::bad_any_cast();
        save(ar, *handle);
    }

    // The any gets a default H first, which is then loaded in place, so its earlier content is
    // gone even when the load throws.
    static void load_any(input_archive_t& ar, std::any* destination) {
        *destination = H();
        load(ar, held(destination));
    }

    // The pointer leads into the any itself and holds only until that any is reassigned, moved or
    // destroyed.
    static void* get_from_any(std::any* value) { return &held(value); }

    // The hash is the same number that type_hash<H>() in archive.h gives.
    static any_converter_t row() {
        return {&typeid(H), std::type_index(typeid(H)).hash_code(), to_any, save_any, load_any, get_from_any};
    }
};

// The handle types with a row, in table order: X(handle, save, load).
#define ULVANE_ANY_CONVERTER_ROWS(X)                                                              \
    X(parameter_t, save_parameter_t, load_parameter_t)                                            \
    X(constraint_t, save_constraint_t, load_constraint_t)                                         \
    X(functor_t<double>, save_functor_t<double>, load_functor_t<double>)                          \
    X(functor_t<std::complex<double>>, save_functor_t<std::complex<double>>,                      \
      load_functor_t<std::complex<double>>)                                                       \
    X(functor_t<bool>, save_functor_t<bool>, load_functor_t<bool>)                                \
    X(scattering::source_t, save_source_t, load_source_t)                                         \
    X(scattering::material_t, save_material_t, load_material_t)                                   \
    X(scattering::layer_t, save_layer_t, load_layer_t)                                            \
    X(scattering::multilayer_t, save_multilayer_t, load_multilayer_t)                             \
    X(scattering::layerstack_t, save_layerstack_t, load_layerstack_t)                             \
    X(scattering::roughness_t, save_roughness_t, load_roughness_t)                                \
    X(scattering::shape_t, save_shape_t, load_shape_t)                                            \
    X(scattering::geometry_t, save_geometry_t, load_geometry_t)                                   \
    X(scattering::unitcell_t, save_unitcell_t, load_unitcell_t)                                   \
    X(scattering::mdb_t, save_mdb_t, load_mdb_t)

#define ULVANE_ANY_CONVERTER_ROW(handle, save, load) converters<handle, save, load>::row(),
const any_converter_t rows[] = {ULVANE_ANY_CONVERTER_ROWS(ULVANE_ANY_CONVERTER_ROW)};
#undef ULVANE_ANY_CONVERTER_ROW
#undef ULVANE_ANY_CONVERTER_ROWS

}  // namespace

std::span<const any_converter_t> any_converters() { return rows; }

}  // namespace ulvane::core::serialization
