#pragma once

#include <memory>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/model/abc_regressor_i.h"
#include "ulvane/core/serialization/record_of.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::core::regressor::abc_regressor_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::core::regressor::abc_regressor_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::core::regressor::abc_regressor_i>;

namespace ulvane::core {

// The handle of a regressor; empty unless an implementation comes from outside the system.
class regressor_t : public constrained_entity_t<regressor::abc_regressor_i> {
public:
    using constrained_entity_t::constrained_entity_t;
    using constrained_entity_t::randomize_parameters;

    regressor_t* clone() const override;
    // Only the free parameters whose flag is set get a new value within their limits; the flag is
    // asked first, so a parameter without it is never asked whether it is fixed.
    void randomize_parameters() override;
};

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_regressor_t(output_archive_t& ar, const regressor_t& regressor);
void load_regressor_t(input_archive_t& ar, regressor_t& regressor);

template <>
struct record_of<regressor_t> : record_by<save_regressor_t, load_regressor_t> {};

}  // namespace ulvane::core::serialization
