#pragma once

// Helpers of the weighted-integral tests: nodes from members in their handles, and the node's
// own settings, which it holds as bounded copies of the ones it was built from.
#include <string>
#include <variant>

#include "core/integration/integral_fixture.h"
#include "ulvane/core/integration/weighted_integral_h.h"

namespace wint_fixture {

using namespace integral_fixture;

// A weighted integral of class Node over the arguments, with the settings s.
template <class Node>
auto weighted(const typename Node::integrand_type& f, const typename Node::integrand_type& w,
              const typename Node::quantity_type& x, const typename Node::limit_type& a,
              const typename Node::limit_type& b, const settings_t& s) {
    return wrap<Node>(f, w, x, a, b, s.epsabs, s.epsrel, s.maxiter);
}

// The node behind a handle.
template <class Node, class H>
const Node& node_of(const H& h) {
    return dynamic_cast<const Node&>(*h.getp());
}

// Gives the node's own setting `name` the value.
template <class H>
void set_setting(H& h, const std::string& name, const ulvane::core::setting_value_t& value) {
    h.visit_settings(
        [&](setting_t& s) {
            if (s.getp()->get_name() == name) s.getp()->set_value(value, true);
        },
        0);
}

// Puts `replacement` in place of the node's own setting `name`, as a load of a stored node with
// settings of other bounds would.
template <class H>
void replace_setting(H& h, const std::string& name, const setting_t& replacement) {
    h.getp()->visit_settings(
        [&](setting_t& s) {
            if (s.getp()->get_name() == name) s = replacement;
        },
        0);
}

}  // namespace wint_fixture
