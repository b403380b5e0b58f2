#include "ulvane/core/integration/quad_members.h"

namespace ulvane::core::integration::quad_members {

variable_t fresh_hidden(const variable_t& source) {
    variable_t fresh(source.name());
    fresh.set_visible(false);
    return fresh;
}

parameter_t fresh_hidden(const parameter_t& source) {
    if (source.empty()) return {};
    parameter_t fresh = parameter_t::make_from_name(source.getp()->get_name());
    fresh.getp()->set_visible(false);
    return fresh;
}

void set_abscissa(parameter_t& p, double x) { p.getp()->set_raw_value(x, true); }

}  // namespace ulvane::core::integration::quad_members
