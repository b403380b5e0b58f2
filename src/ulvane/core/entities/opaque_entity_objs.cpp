// The entity wrappers that the package's Python side holds and passes on without using them.
#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/entities_abi.h"
#include "ulvane/core/entities/entities_module.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

int init_opaque_entity_objs(PyObject* module) {
    // The chain stops at the first registration that answers a negative number: if
    // `bool_functor_obj` fails, `functor_obj` is not attempted, and `constraint_obj`, added before
    // it, is not removed here. The -1 tells the caller that the module is incomplete.
    if (add_opaque_type<core::constraint_t>(module, "ulvane.core.entities.constraint_obj",
                                            "A constraint over parameters.") < 0 ||
        add_opaque_type<core::functor_t<bool>>(module, "ulvane.core.entities.bool_functor_obj",
                                               "A functor of boolean value.") < 0 ||
        add_opaque_type<core::functor_t<double>>(module, "ulvane.core.entities.functor_obj",
                                                 "A functor of real value.") < 0)
        return -1;
    return 0;
}

}  // namespace ulvane::python
