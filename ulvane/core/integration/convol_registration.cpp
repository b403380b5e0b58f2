#include "ulvane/core/integration/convol_registration.h"

#include "ulvane/core/integration/convol_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// The family's rows carry the rule size apart from the name; the family table wants X(class, name).
#define ULVANE_CONVOL_ROWS(X) ULVANE_CONVOL_CLASSES(ULVANE_CONVOL_ROW_##X)
#define ULVANE_CONVOL_ROW_ULVANE_REGISTERED_NAME_ROW(kind, prefix, N) \
    ULVANE_REGISTERED_NAME_ROW(kind(N), prefix #N "_handler")
#define ULVANE_CONVOL_ROW_ULVANE_REGISTER_CLASS_ROW(kind, prefix, N) \
    ULVANE_REGISTER_CLASS_ROW(kind(N), prefix #N "_handler")

ULVANE_CLASS_FAMILY(ulvane::core::integration::register_convol_classes, ULVANE_CONVOL_ROWS, ULVANE_NO_VERSIONED_TYPES)

#undef ULVANE_CONVOL_ROW_ULVANE_REGISTER_CLASS_ROW
#undef ULVANE_CONVOL_ROW_ULVANE_REGISTERED_NAME_ROW
#undef ULVANE_CONVOL_ROWS
