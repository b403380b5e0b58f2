#pragma once

// The handle kinds whose record holds a named pointer (every handle type but variable_t), in one
// list that the default-instance test, the archive fuzz target and its corpus builder walk alike:
// the rows of the registry's handle-conversion table in table order, then the kinds without a row.
// Each kind's record is written and read by its save_record / load_record overload.
#include <complex>
#include <cstddef>
#include <memory>
#include <typeinfo>

#include "ulvane/core/data/data_t.h"
#include "ulvane/core/data/datastack_t.h"
#include "ulvane/core/entities/abc_constraint_i.h"
#include "ulvane/core/entities/abc_parameter_i.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/model/regressor_t.h"
#include "ulvane/core/optimizer/optimizer_t.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/layer/layer_t.h"
#include "ulvane/scattering/layer/layerstack_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/unitcell_t.h"
#include "ulvane/scattering/mdb/element_info_t.h"
#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/mdb/record_t.h"
#include "ulvane/scattering/mdb/sf_t.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"
#include "ulvane/scattering/roughness/roughness_t.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace handle_kinds {

template <class... H>
struct list {
    static constexpr std::size_t size = sizeof...(H);

    // body.template operator()<H>() for each kind in order, until one returns true.
    template <class Body>
    static bool any_of(Body&& body) {
        return (body.template operator()<H>() || ...);
    }

    // The position of the kind of this type, or `size` when it is none of them.
    static std::size_t index_of(const std::type_info& type) {
        std::size_t index = 0;
        any_of([&]<class K>() { return typeid(K) == type || (++index, false); });
        return index;
    }
};

namespace sc = ulvane::scattering;
using ulvane::core::functor_t;

using all = list<ulvane::core::parameter_t, ulvane::core::constraint_t, functor_t<double>,
                 functor_t<std::complex<double>>, functor_t<bool>, ulvane::core::data_t, ulvane::core::datastack_t,
                 ulvane::core::model_t, ulvane::core::modelstack_t, ulvane::core::optimizer_t,
                 ulvane::core::regressor_t, ulvane::core::cost_t, sc::source_t, sc::material_t, sc::layer_t,
                 sc::multilayer_t, sc::layerstack_t, sc::roughness_t, sc::shape_t, sc::geometry_t, sc::unitcell_t,
                 sc::mdb_t, ulvane::core::setting_t, sc::record_t, sc::sf_t, sc::sfq_t, sc::mdb::element_info_t>;

// Puts an object that a registry factory made into a handle of the first kind whose interface it
// implements and hands that handle to body.template operator()<H>(H&). False, with the object
// deleted, when it implements none of them.
template <class Body>
bool in_its_handle(ulvane::core::entities::event_dispatcher_i* created, Body&& body) {
    const bool held = all::any_of([&]<class H>() {
        auto* implementation = dynamic_cast<typename H::implementation_type*>(created);
        if (!implementation) return false;
        H handle;
        handle.set_shared(std::shared_ptr<typename H::implementation_type>(implementation));
        body.template operator()<H>(handle);
        return true;
    });
    if (!held) delete created;
    return held;
}

}  // namespace handle_kinds
