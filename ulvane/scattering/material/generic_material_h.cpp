/*
 * Answers for a crystal given by numbers alone, adding the three components of the reciprocal
 * vector to the numbers held by the base class. SLD and structure factor are inherited; the
 * magnetic SLD and the vector are evaluated here, with update run before each member. The record
 * is the base's numbers followed by this class's member list.
 */
#include "ulvane/scattering/material/generic_material_h.h"

#include <utility>

#include "ulvane/core/serialization/member_records.h"

namespace ulvane::scattering::material {

namespace sz = core::serialization;

template <class M, class P>
abc_generic_material_h<M, P>::abc_generic_material_h(P sld_re, P sld_im, P magnetic_sld, P sf_re, P sf_im,
                                                     core::setting_t sf_phase, P gx, P gy, P gz, bool magnetic)
    : abc_generic_material_h::base_type(std::move(sld_re), std::move(sld_im), std::move(magnetic_sld), std::move(sf_re),
                                        std::move(sf_im), std::move(sf_phase), magnetic),
      m_gx(std::move(gx)),
      m_gy(std::move(gy)),
      m_gz(std::move(gz)) {}

template <class M, class P>
abc_generic_material_h<M, P>::~abc_generic_material_h() = default;

template <class M, class P>
double abc_generic_material_h<M, P>::get_magnetic_sld(const source_t&) const {
    // Runs even when there is no magnetic member, unlike the crystal family, which returns 0
    // before its update.
    this->update();
    return this->m_magnetic_sld.empty() ? 0.0 : core::operand_value(this->m_magnetic_sld);
}

// The indices are ignored, so (1, 0, 0) and (2, 0, 0) give the same vector. Each component has its
// own update because evaluating one may move a variable the next one reads.
template <class M, class P>
void abc_generic_material_h<M, P>::get_reciprocal_vector(int, int, int, double* gx, double* gy, double* gz) const {
    this->update();
    *gx = core::operand_value(m_gx);
    this->update();
    *gy = core::operand_value(m_gy);
    this->update();
    *gz = core::operand_value(m_gz);
}

template <class M, class P>
void abc_generic_material_h<M, P>::save(sz::output_archive_t& ar, std::uint32_t) const {
    this->save_numbers(ar);
    sz::save_members(ar, *this);
}

// The base numbers must be read before the listed members, as save wrote them.
template <class M, class P>
void abc_generic_material_h<M, P>::load(sz::input_archive_t& ar, std::uint32_t) {
    this->load_numbers(ar);
    sz::load_members(ar, *this);
}

template <class M>
generic_material_h<M>* generic_material_h<M>::clone() const {
    return new generic_material_h(*this);
}

template class abc_generic_material_h<material_t, core::parameter_t>;
template class abc_generic_material_h<material_t, core::functor_t<double>>;
template class generic_material_h<material_t>;

}  // namespace ulvane::scattering::material
