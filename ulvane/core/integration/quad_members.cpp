/*
 * Makes hidden quantities to which a node can relink its expressions, and checks and moves a
 * parameter quantity. The unnamed source argument of fresh_hidden_as only picks the overload, so
 * even an empty parameter yields a real one there.
 */
#include "ulvane/core/integration/quad_members.h"

#include <string>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::integration::quad_members {

variable_t fresh_hidden_as(const variable_t&, std::string name) {
    variable_t fresh(std::move(name));
    fresh.set_visible(false);
    return fresh;
}

parameter_t fresh_hidden_as(const parameter_t&, std::string name) {
    parameter_t fresh = parameter_t::make_from_name(std::move(name));
    fresh.getp()->set_visible(false);
    return fresh;
}

variable_t fresh_hidden(const variable_t& source) { return fresh_hidden_as(source, source.name()); }

parameter_t fresh_hidden(const parameter_t& source) {
    // Tested before getp() is dereferenced for the name.
    if (source.empty()) return {};
    return fresh_hidden_as(source, source.getp()->get_name());
}

void require_free(const parameter_t& quantity, const char* node) {
    if (quantity.empty() || !quantity.getp()->is_independent())
        throw_ulvane_exc(std::string(node) + ": the integration parameter must be a free parameter");
}

// True makes the store silent; the weighted integral's place_abscissa passes false to send the
// event.
void set_abscissa(parameter_t& p, double x) { p.getp()->set_raw_value(x, true); }

}  // namespace ulvane::core::integration::quad_members
