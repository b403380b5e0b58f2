#include "ulvane/core/integration/agk_registration.h"

#include <complex>

#include "ulvane/core/integration/agk_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

#define ULVANE_AGK_NAME_ROW(kind, prefix, N) ULVANE_REGISTERED_NAME_ROW(kind(N), prefix #N "_handler")
#define ULVANE_AGK_REGISTER_ROW(kind, prefix, N) ULVANE_REGISTER_CLASS_ROW(kind(N), prefix #N "_handler")

namespace ulvane::core::serialization {
ULVANE_AGK_CLASSES(ULVANE_AGK_NAME_ROW)
}

void ulvane::core::integration::register_agk_classes() {
    using serialization::register_class_version;
    using serialization::type_hash;
    ULVANE_AGK_CLASSES(ULVANE_AGK_REGISTER_ROW)
    register_class_version(type_hash<abc_quad_f_h<functor_t<double>>>(), 0);
    register_class_version(type_hash<abc_quad_f_h<functor_t<std::complex<double>>>>(), 0);
    register_class_version(type_hash<abc_quad_p_h<parameter_t>>(), 0);
}

#undef ULVANE_AGK_REGISTER_ROW
#undef ULVANE_AGK_NAME_ROW
