#pragma once

#include <cstdint>
#include <memory>

#include "ulvane/core/entities/entity_i.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"

namespace ulvane::scattering::mdb {

// The parameter type of the database entities' tree operations. The database, its element and
// material records and the scattering factors hold no parameters, so a tree walk over them never
// meets one; this type only completes the entity base.
class no_parameter_t {
public:
    std::uint64_t get_hash_int() const { return 0; }
    void assign_implementation(const no_parameter_t&) {}
    const no_parameter_t* getp() const { return this; }
    bool is_fixed() const { return true; }
};

inline void randomize_parameter(no_parameter_t&, int) {}

using entity_parameter_t = no_parameter_t;

// The entity base of every implementation of the material database.
using mdb_entity_i = core::entities::entity_i<entity_parameter_t, core::variable_t, core::setting_t>;

}  // namespace ulvane::scattering::mdb

extern template class ulvane::core::entities::entity_i<ulvane::scattering::mdb::entity_parameter_t,
                                                       ulvane::core::variable_t, ulvane::core::setting_t>;
