/*
 * Expands two macro tables, one of class and name pairs and one of handle types, into the bodies
 * of the two registration functions. The order of the rows is the order of registration, so moving
 * a row changes behaviour and not just layout. Class names with a comma between template arguments
 * are wrapped in ULVANE_CLASS, because the preprocessor would otherwise split them into two macro
 * arguments. Both tables are undefined at the end and stay local to this source.
 */
#include "ulvane/core/model/model_registration.h"

#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/functor_model_h.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_h.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/model/scaling_cost_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// The registered classes in their registration order, with their names.
#define ULVANE_MODEL_CLASSES(X)                                                                                      \
    X(ulvane::core::model::no_scaling_cost_h<ulvane::core::cost_t>, "no_scaling_cost_handler")                       \
    X(ulvane::core::model::log_scaling_cost_h<ulvane::core::cost_t>, "log_scaling_cost_handler")                     \
    X(ulvane::core::model::sqrt_scaling_cost_h<ulvane::core::cost_t>, "sqrt_scaling_cost_handler")                   \
    X(ulvane::core::model::q2_scaling_cost_h<ulvane::core::cost_t>, "q2_scaling_cost_handler")                       \
    X(ulvane::core::model::q4_scaling_cost_h<ulvane::core::cost_t>, "q4_scaling_cost_handler")                       \
    X(ulvane::core::model::logq_scaling_cost_h<ulvane::core::cost_t>, "logq_scaling_cost_handler")                   \
    X(ulvane::core::model::logq2_scaling_cost_h<ulvane::core::cost_t>, "logq2_scaling_cost_handler")                 \
    X(ulvane::core::model::logq4_scaling_cost_h<ulvane::core::cost_t>, "logq4_scaling_cost_handler")                 \
    X(ULVANE_CLASS(ulvane::core::model::functor_model_h<ulvane::core::model_t, ulvane::core::data_t>),               \
      "functor_model_handler")                                                                                       \
    X(ULVANE_CLASS(ulvane::core::model::optional_data_functor_model_h<ulvane::core::model_t, ulvane::core::data_t>), \
      "optional_data_functor_model_handler")                                                                         \
    X(ulvane::core::model::modelstack_h<ulvane::core::modelstack_t>, "modelstack_h")

// Y takes the type alone, as these entries carry no name. The order here has to match the one
// promised in the header.
#define ULVANE_MODEL_HANDLES(Y) Y(ulvane::core::model_t) Y(ulvane::core::cost_t) Y(ulvane::core::modelstack_t)

// Each function fills one of the two list slots and passes an empty list for the other. Keeping
// them apart lets a caller run the versions right after the data family and the classes later,
// which one combined function could not offer.
ULVANE_CLASS_FAMILY(ulvane::core::model::register_model_handle_versions, ULVANE_NO_CLASSES, ULVANE_MODEL_HANDLES)
ULVANE_CLASS_FAMILY(ulvane::core::model::register_model_classes, ULVANE_MODEL_CLASSES, ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_MODEL_HANDLES

#undef ULVANE_MODEL_CLASSES
