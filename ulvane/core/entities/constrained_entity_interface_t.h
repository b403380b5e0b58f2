#pragma once

#include <functional>
#include <string>

#include "ulvane/core/entities/entities_fwd.h"
#include "ulvane/core/entities/entity_interface_t.h"

namespace ulvane::core {

// The view of a handle whose entity carries "Name", "Notes" and attached constraints. On an empty
// handle the names are empty and the operations do nothing.
class constrained_entity_interface_t : public entity_interface_t<parameter_t, variable_t, setting_t> {
public:
    // The entity's own constraints (until the visitor answers false), then those of every
    // constrained entity below it.
    virtual void visit_constraints(std::function<bool(constraint_t&)> visitor) = 0;
    virtual std::string get_name() const = 0;
    virtual std::string get_notes() const = 0;
    // Writes through the setting: the setting dispatches 101, the entity and its owners 100.
    virtual void set_name(std::string name) = 0;
    virtual void set_notes(std::string notes) = 0;
};

}  // namespace ulvane::core
