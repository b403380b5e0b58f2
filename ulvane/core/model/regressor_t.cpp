#include "ulvane/core/model/regressor_t.h"

#include "ulvane/core/entities/abc_parameter_i.h"
#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::core::regressor::abc_regressor_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::core::regressor::abc_regressor_i>;
template class ulvane::core::constrained_entity_t<ulvane::core::regressor::abc_regressor_i>;

namespace ulvane::core {

regressor_t* regressor_t::clone() const { return new regressor_t(deep_copy, *this); }

void regressor_t::randomize_parameters() {
    randomize_parameters([](const parameter_t& parameter) {
        const auto* implementation = parameter.getp();
        return !implementation->get_flag() || implementation->is_fixed();
    });
}

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_regressor_t(output_archive_t& ar, const regressor_t& regressor) { save_handle(ar, regressor); }
void load_regressor_t(input_archive_t& ar, regressor_t& regressor) { load_entity_handle(ar, regressor); }

}  // namespace ulvane::core::serialization
