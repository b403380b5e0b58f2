#pragma once

#include <string>

#include "ulvane/core/entities/setting_t.h"

namespace ulvane::scattering::geometry {

// "Color": a writable string setting holding a hexadecimal colour text.
core::setting_t make_color_setting(std::string color);

// A tessellation count ("Number of slices", "Number of stacks"): a writable integer setting
// bounded to [5, 2147483647]. Throws the bounded setting's initial-value error for a value
// outside.
core::setting_t make_count_setting(std::string name, int value);

}  // namespace ulvane::scattering::geometry
