#pragma once

#include "ulvane/core/entities/entity_i.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"

namespace ulvane::scattering::mdb {

// The entity base of every implementation of the material database.
using mdb_entity_i = core::entities::entity_i<core::parameter_t, core::variable_t, core::setting_t>;

}  // namespace ulvane::scattering::mdb
