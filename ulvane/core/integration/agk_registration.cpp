/*
 * Turns the one list of Gauss-Kronrod classes into name rows and class rows, and hands both, with
 * the three versioned quadrature bases, to the macro behind register_agk_classes.
 */
#include "ulvane/core/integration/agk_registration.h"

#include <complex>

#include "ulvane/core/integration/agk_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

// The family's rows carry the rule size apart from the name; the family table wants X(class, name).
#define ULVANE_AGK_ROWS(X) ULVANE_AGK_CLASSES(ULVANE_AGK_ROW_##X)
// The row macro's name is pasted unexpanded onto ULVANE_AGK_ROW_, which selects this adapter for
// the name rows. The adjacent literals then join: prefix "agk_p_s" with N = 15 gives
// "agk_p_s15_handler".
#define ULVANE_AGK_ROW_ULVANE_REGISTERED_NAME_ROW(kind, prefix, N) \
    ULVANE_REGISTERED_NAME_ROW(kind(N), prefix #N "_handler")
#define ULVANE_AGK_ROW_ULVANE_REGISTER_CLASS_ROW(kind, prefix, N) \
    ULVANE_REGISTER_CLASS_ROW(kind(N), prefix #N "_handler")
#define ULVANE_AGK_VERSIONED(Y)                                                                   \
    Y(::ulvane::core::integration::abc_quad_f_h<::ulvane::core::functor_t<double>>)               \
    Y(::ulvane::core::integration::abc_quad_f_h<::ulvane::core::functor_t<std::complex<double>>>) \
    Y(::ulvane::core::integration::abc_quad_p_h<::ulvane::core::parameter_t>)

ULVANE_CLASS_FAMILY(ulvane::core::integration::register_agk_classes, ULVANE_AGK_ROWS, ULVANE_AGK_VERSIONED)

#undef ULVANE_AGK_VERSIONED
#undef ULVANE_AGK_ROW_ULVANE_REGISTER_CLASS_ROW
#undef ULVANE_AGK_ROW_ULVANE_REGISTERED_NAME_ROW
#undef ULVANE_AGK_ROWS
