#pragma once

// Forward declarations of the entity model's handle types.
namespace ulvane::core {

class parameter_t;
class variable_t;
class setting_t;
class constraint_t;

}  // namespace ulvane::core
