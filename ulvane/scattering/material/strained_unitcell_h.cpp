/*
 * Answers a cell's geometry queries by asking the inner cell through `getp` at call time and
 * applying the strain to c. No result is stored, so each call works from what the inner cell and
 * the strain give at that moment. Copying goes through `clone` and the copy constructor, and the
 * explicit instantiations at the end supply the code that the header declares extern.
 */
#include "ulvane/scattering/material/strained_unitcell_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::scattering::material {

template <class U, class P>
strained_unitcell_h<U, P>::strained_unitcell_h(P strain, U cell)
    : m_strain(std::move(strain)), m_cell(std::move(cell)) {}

template <class U, class P>
strained_unitcell_h<U, P>::~strained_unitcell_h() = default;

template <class U, class P>
strained_unitcell_h<U, P>* strained_unitcell_h<U, P>::clone() const {
    return new strained_unitcell_h(*this);
}

template <class U, class P>
double strained_unitcell_h<U, P>::get_a() const {
    return m_cell.getp()->get_a();
}

template <class U, class P>
double strained_unitcell_h<U, P>::get_b() const {
    return m_cell.getp()->get_b();
}

template <class U, class P>
double strained_unitcell_h<U, P>::get_c() const {
    // Kept in a local so that the inner c is read before the strain; the operands of one product
    // would have no fixed order. A strain of 0.01 on c = 4 gives 1.01 * 4 = 4.04.
    const double c = m_cell.getp()->get_c();
    return (core::operand_value(m_strain) + 1.0) * c;
}

template <class U, class P>
double strained_unitcell_h<U, P>::get_alpha() const {
    return m_cell.getp()->get_alpha();
}

template <class U, class P>
double strained_unitcell_h<U, P>::get_beta() const {
    return m_cell.getp()->get_beta();
}

template <class U, class P>
double strained_unitcell_h<U, P>::get_gamma() const {
    return m_cell.getp()->get_gamma();
}

// A further strain kind needs its own lines here and below, plus the extern declarations in the
// header.
template class strained_unitcell_h<unitcell_t, core::parameter_t>;
template class strained_unitcell_h<unitcell_t, core::functor_t<double>>;

}  // namespace ulvane::scattering::material

template class ulvane::core::member_handler_h<
    ulvane::scattering::material::strained_unitcell_h<ulvane::scattering::unitcell_t, ulvane::core::parameter_t>,
    ulvane::scattering::material::abc_unitcell_h<ulvane::core::parameter_t>>;
template class ulvane::core::member_handler_h<
    ulvane::scattering::material::strained_unitcell_h<ulvane::scattering::unitcell_t, ulvane::core::functor_t<double>>,
    ulvane::scattering::material::abc_unitcell_h<ulvane::core::functor_t<double>>>;
