#include "ulvane/scattering/material/strained_unitcell_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::scattering::material {

namespace sz = core::serialization;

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

template <class U, class P>
void strained_unitcell_h<U, P>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
}

template <class U, class P>
void strained_unitcell_h<U, P>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_unitcell_h<P>>(ar, *this);
    sz::save_members(ar, *this);
}

template <class U, class P>
void strained_unitcell_h<U, P>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_unitcell_h<P>>(ar, *this);
    sz::load_members(ar, *this);
}

template class strained_unitcell_h<unitcell_t, core::parameter_t>;
template class strained_unitcell_h<unitcell_t, core::functor_t<double>>;

}  // namespace ulvane::scattering::material
