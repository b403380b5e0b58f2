#pragma once

#include "ulvane/core/entities/constrained_entity_i.h"

namespace ulvane::core::regressor {

// A regressor: an entity whose parameters carry a flag that says which of them randomisation
// may change. The system supplies no implementation of its own.
class abc_regressor_i : public entities::constrained_entity_i {
public:
    abc_regressor_i* clone() const override = 0;
};

}  // namespace ulvane::core::regressor
