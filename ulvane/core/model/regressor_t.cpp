/*
 * Narrows parameter randomization to a chosen subset by handing the inherited overload a
 * predicate.
 */
#include "ulvane/core/model/regressor_t.h"

#include "ulvane/core/entities/abc_parameter_i.h"
#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::core {

void regressor_t::randomize_parameters() {
    randomize_parameters([](const parameter_t& parameter) {
        const auto* implementation = parameter.getp();
        // True means skip: an unset flag or a fixed parameter is left alone, and only a set flag
        // on a free parameter gives false.
        return !implementation->get_flag() || implementation->is_fixed();
    });
}

}  // namespace ulvane::core

ULVANE_HANDLE_DEFINITIONS(ulvane::core::regressor_t, ulvane::core::regressor::abc_regressor_i, CONSTRAINED, ALLOW,
                          save_regressor_t, load_regressor_t)
