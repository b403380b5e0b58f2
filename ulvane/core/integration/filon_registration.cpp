/*
 * Defines the family's registration function by expanding one list of classes into name rows and
 * class rows, followed by the versioned bases.
 */
#include "ulvane/core/integration/filon_registration.h"

#include <complex>

#include "ulvane/core/integration/filon_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// The family's rows carry the rule size apart from the name; the family table wants X(class, name).
#define ULVANE_FILON_ROWS(X) ULVANE_FILON_CLASSES(ULVANE_FILON_ROW_##X)
// The size is stringized and joined to its neighbours as literals, so prefix must be a string
// literal: "p_" with 15 gives "p_15_handler". The class row below must build the identical name.
#define ULVANE_FILON_ROW_ULVANE_REGISTERED_NAME_ROW(kind, prefix, N) \
    ULVANE_REGISTERED_NAME_ROW(kind(N), prefix #N "_handler")
#define ULVANE_FILON_ROW_ULVANE_REGISTER_CLASS_ROW(kind, prefix, N) \
    ULVANE_REGISTER_CLASS_ROW(kind(N), prefix #N "_handler")
#define ULVANE_FILON_BASE(T, omega) \
    ::ulvane::core::integration::abc_filon_f_h<T, omega, ::ulvane::core::integration::integration_workspace_t<1000>>
// One entry for each pairing of integrand and omega type; a complex integrand appears with a
// parameter omega only.
#define ULVANE_FILON_VERSIONED(Y)                                   \
    Y(ULVANE_FILON_BASE(ULVANE_FILON_REAL, ULVANE_FILON_PARAMETER)) \
    Y(ULVANE_FILON_BASE(ULVANE_FILON_REAL, ULVANE_FILON_REAL))      \
    Y(ULVANE_FILON_BASE(ULVANE_FILON_COMPLEX, ULVANE_FILON_PARAMETER))

ULVANE_CLASS_FAMILY(ulvane::core::integration::register_filon_classes, ULVANE_FILON_ROWS, ULVANE_FILON_VERSIONED)

#undef ULVANE_FILON_VERSIONED
#undef ULVANE_FILON_BASE
#undef ULVANE_FILON_ROW_ULVANE_REGISTER_CLASS_ROW
#undef ULVANE_FILON_ROW_ULVANE_REGISTERED_NAME_ROW
#undef ULVANE_FILON_ROWS
