/*
 * Holds the six values of a plain cell and evaluates them on request: the lengths are returned as
 * stored, while the angles pass through `radians`. Nothing is cached, so an operand whose value
 * changes is seen at the next call. `strained_unitcell_h` can wrap such a cell and passes its
 * angles on unconverted, so the conversion has to happen here and just once.
 */
#include "ulvane/scattering/material/unitcell_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::scattering::material {

namespace {

// Evaluates the operand at each call, then converts: 90 gives 282.743 / 180 = 1.5708.
template <class P>
double radians(const P& degrees) {
    return core::operand_value(degrees) * 3.141592653589793 / 180.0;
}

}  // namespace

// All six arguments have the same type P, so a swapped pair still compiles; the order must stay a,
// b, c, alpha, beta, gamma.
template <class U, class P>
unitcell_h<U, P>::unitcell_h(P a, P b, P c, P alpha, P beta, P gamma)
    : m_a(std::move(a)),
      m_b(std::move(b)),
      m_c(std::move(c)),
      m_alpha(std::move(alpha)),
      m_beta(std::move(beta)),
      m_gamma(std::move(gamma)) {}

template <class U, class P>
unitcell_h<U, P>::~unitcell_h() = default;

template <class U, class P>
unitcell_h<U, P>* unitcell_h<U, P>::clone() const {
    return new unitcell_h(*this);
}

template <class U, class P>
double unitcell_h<U, P>::get_a() const {
    return core::operand_value(m_a);
}

template <class U, class P>
double unitcell_h<U, P>::get_b() const {
    return core::operand_value(m_b);
}

template <class U, class P>
double unitcell_h<U, P>::get_c() const {
    return core::operand_value(m_c);
}

template <class U, class P>
double unitcell_h<U, P>::get_alpha() const {
    return radians(m_alpha);
}

template <class U, class P>
double unitcell_h<U, P>::get_beta() const {
    return radians(m_beta);
}

template <class U, class P>
double unitcell_h<U, P>::get_gamma() const {
    return radians(m_gamma);
}

template class unitcell_h<unitcell_t, core::parameter_t>;
template class unitcell_h<unitcell_t, core::functor_t<double>>;

}  // namespace ulvane::scattering::material

// Stands outside the namespace above because an explicit instantiation must be in a namespace that
// encloses the template, here `ulvane::core`.
template class ulvane::core::member_handler_h<
    ulvane::scattering::material::unitcell_h<ulvane::scattering::unitcell_t, ulvane::core::parameter_t>,
    ulvane::scattering::material::abc_unitcell_h<ulvane::core::parameter_t>>;
template class ulvane::core::member_handler_h<
    ulvane::scattering::material::unitcell_h<ulvane::scattering::unitcell_t, ulvane::core::functor_t<double>>,
    ulvane::scattering::material::abc_unitcell_h<ulvane::core::functor_t<double>>>;
