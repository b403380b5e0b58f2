/*
 * Registers the four global optimiser classes, two of differential evolution and two of simulated
 * annealing, by handing one list of class and name pairs to the family macro.
 */
#include "ulvane/core/optimizer/de_sa_registration.h"

#include "ulvane/core/optimizer/de_optimizer_h.h"
#include "ulvane/core/optimizer/sa_optimizer_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// The registered classes in their registration order, with their names.
#define ULVANE_GLOBAL_OPTIMIZER_CLASSES(X)                                             \
    X(ulvane::core::optimizer::de_model_optimizer_h, "de_model_optimizer_handler")     \
    X(ulvane::core::optimizer::de_functor_optimizer_h, "de_functor_optimizer_handler") \
    X(ulvane::core::optimizer::sa_model_optimizer_h, "sa_model_optimizer_handler")     \
    X(ulvane::core::optimizer::sa_functor_optimizer_h, "sa_functor_optimizer_handler")

// The list macro must be defined before this point and can go right after it, because the
// expansion happens here.
ULVANE_CLASS_FAMILY(ulvane::core::optimizer::register_global_optimizer_classes, ULVANE_GLOBAL_OPTIMIZER_CLASSES,
                    ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_GLOBAL_OPTIMIZER_CLASSES
