#pragma once

#include <string>
#include <variant>

namespace ulvane::core {

// The value of a setting. The order of the alternatives is fixed: every accessor relies on it.
using setting_value_t = std::variant<bool, int, double, std::string>;

}  // namespace ulvane::core
