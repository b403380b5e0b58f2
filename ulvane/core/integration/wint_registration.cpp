#include "ulvane/core/integration/wint_registration.h"

#include <complex>

#include "ulvane/core/integration/weighted_integral_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// The family's rows carry the rule size apart from the name; the family table wants X(class, name).
#define ULVANE_WINT_ROWS(X) ULVANE_WINT_CLASSES(ULVANE_WINT_ROW_##X)
#define ULVANE_WINT_ROW_ULVANE_REGISTERED_NAME_ROW(kind, prefix, N) ULVANE_REGISTERED_NAME_ROW(kind(N), prefix #N "_h")
#define ULVANE_WINT_ROW_ULVANE_REGISTER_CLASS_ROW(kind, prefix, N) ULVANE_REGISTER_CLASS_ROW(kind(N), prefix #N "_h")

ULVANE_CLASS_FAMILY(ulvane::core::integration::register_wint_classes, ULVANE_WINT_ROWS, ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_WINT_ROW_ULVANE_REGISTER_CLASS_ROW
#undef ULVANE_WINT_ROW_ULVANE_REGISTERED_NAME_ROW
#undef ULVANE_WINT_ROWS
