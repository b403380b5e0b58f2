/*
 * Instantiates the entity base template explicitly, so its member definitions are compiled in
 * here.
 */
#include "ulvane/scattering/mdb/mdb_entity.h"

#include "ulvane/core/entities/entity_i_impl.h"

template class ulvane::core::entities::entity_i<ulvane::scattering::mdb::entity_parameter_t, ulvane::core::variable_t,
                                                ulvane::core::setting_t>;
