// The one instantiation of the entity base and of the handle templates of the entity model's
// own handles (parameters and constraints).
#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/entity_i_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/entities/parameter_t.h"

namespace ulvane::core {

template class entities::entity_i<parameter_t, variable_t, setting_t>;
template class event_dispatcher_t<entities::abc_parameter_i<parameter_t>, std::shared_ptr>;
template class entity_t<entities::abc_parameter_i<parameter_t>>;
template class event_dispatcher_t<entities::abc_constraint_i, std::shared_ptr>;
template class entity_t<entities::abc_constraint_i>;

}  // namespace ulvane::core
