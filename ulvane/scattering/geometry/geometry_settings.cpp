/*
 * Makes the colour and count settings that the geometry classes store, keeping their names and
 * bounds in one place.
 */
#include "ulvane/scattering/geometry/geometry_settings.h"

#include <limits>
#include <utility>

namespace ulvane::scattering::geometry {

core::setting_t make_color_setting(std::string color) {
    return core::setting_t::make_from_strings("Color", std::move(color), "");
}

// The bounds are inclusive: 5 is accepted and 4 is refused.
core::setting_t make_count_setting(std::string name, int value) {
    return core::setting_t::make_bound_int(std::move(name), value, 5, std::numeric_limits<int>::max(), "", false);
}

}  // namespace ulvane::scattering::geometry
