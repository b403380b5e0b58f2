/*
 * Lets a test write a node as a short list of members and send it through an archive. Leaves,
 * parameters and settings are wrapped in their handles first, node() moves them into a node class,
 * and saved and loaded carry the resulting handle to bytes and back. Archiving relies on
 * register_classes having run.
 */
#pragma once

// Helpers of the structure-factor node tests: parameters, settings, leaves over variables, the
// nodes in their handles and the archive round trip.
#include <memory>
#include <string>
#include <utility>

#include "support/round_trip.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_registration.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/scattering/strfac/strfac_registration.h"

namespace strfac_nodes {

using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using R = ulvane::core::functor_t<double>;
namespace fn = ulvane::core::functor;

// A saved node takes its settings, parameters and functor leaves with it, so their classes are
// registered along with the structure factors. A new kind of member from another group needs its
// registration added here.
inline void register_classes() {
    ulvane::core::entities::register_setting_classes();
    ulvane::core::entities::register_constraint_classes();
    ulvane::core::entities::register_parameter_classes();
    fn::register_functor_classes();
    ulvane::scattering::strfac::register_strfac_classes();
}

inline parameter_t free_parameter(std::string name, double value) {
    return parameter_t::make_from_handler(
        std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(std::move(name), value));
}

// Writes a free parameter's value without limits and announces it.
inline void set(parameter_t parameter, double value) { parameter.getp()->set_value(value, true, false); }
inline void set(setting_t setting, ulvane::core::setting_value_t value) { setting.getp()->set_value(value, false); }

// The range 0 to 1000000 leaves room for lattice sizes such as 3, 5 and 10.
inline setting_t int_setting(std::string name, int value) {
    return setting_t::make_bound_int(std::move(name), value, 0, 1000000, "", false);
}

inline setting_t bool_setting(std::string name, bool value) {
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>(std::move(name), value, ""));
}

// Leaves made from the same variable_t read the same variable, which a peak height depends on.
inline R identity(const variable_t& v) { return R(std::make_unique<fn::identity_functor_h<R>>(v)); }
inline R constant(double value) { return R(std::make_unique<fn::value_functor_h<R>>(value)); }

// A node of class Node over its members, wrapped in its handle.
template <class Node>
R node(typename Node::members_type members) {
    // Node cannot be deduced from members_type, so callers name it and pass a braced list, whose
    // entries must follow the order of that class's members.
    return R(std::make_unique<Node>(std::move(members)));
}

inline double value(const R& f) { return ulvane::core::operand_value(f); }

using archive_bytes::loaded;
using archive_bytes::saved;

}  // namespace strfac_nodes
