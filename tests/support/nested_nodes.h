#pragma once

// The nodes that nest a functor over one of its variables, for the differential tests: an
// adaptive Gauss-Kronrod integral between constant limits and a first numerical derivative.
#include <climits>
#include <complex>
#include <limits>
#include <memory>
#include <type_traits>

#include "ulvane/core/derivative/numderivh_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/integration/agk_h.h"

namespace nested_nodes {

using ulvane::core::functor_t;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;

// The integral of f over x from a to b to the relative tolerance epsrel, by the 15-point rule:
// "agk_f_v_limp_s15" for a real integrand, "agk_cf_v_limp_s15" for a complex one.
template <class V>
functor_t<V> integral(const functor_t<V>& f, const variable_t& x, double a, double b, double epsrel) {
    namespace in = ulvane::core::integration;
    using node = std::conditional_t<std::is_same_v<V, double>, in::agk_f_v_limp_h<15>, in::agk_cf_v_limp_h>;
    const double inf = std::numeric_limits<double>::infinity();
    return functor_t<V>(std::make_unique<node>(
        f, x, parameter_t::make_from_value(a), parameter_t::make_from_value(b),
        setting_t::make_bound_double("epsabs", 0.0, 0.0, inf, "absolute tolerance", false),
        setting_t::make_bound_double("epsrel", epsrel, 0.0, inf, "relative tolerance", false),
        setting_t::make_bound_int("maxiter", 200, INT_MIN, INT_MAX, "maximum number of subdivisions", false)));
}

// df/dx of a real f without an error estimate ("numderiv_fv_handler").
inline functor_t<double> derivative(const functor_t<double>& f, const variable_t& x) {
    using ulvane::core::entities::setting_h;
    return functor_t<double>(std::make_unique<ulvane::core::derivative::numderiv_fv_h<1>>(
        f, x, setting_t(std::make_unique<setting_h<setting_t, bool>>("estimate error", false, "", false)),
        setting_t(std::make_unique<setting_h<setting_t, double>>("max error", 0.0, "", false))));
}

}  // namespace nested_nodes
