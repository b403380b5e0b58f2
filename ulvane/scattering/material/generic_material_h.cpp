#include "ulvane/scattering/material/generic_material_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/scattering/material/member_record.h"

namespace ulvane::scattering::material {

namespace sz = core::serialization;

template <class M, class P>
abc_generic_material_h<M, P>::abc_generic_material_h(P sld_re, P sld_im, P magnetic_sld, P sf_re, P sf_im,
                                                     core::setting_t sf_phase, P gx, P gy, P gz, bool magnetic)
    : abc_homogeneous_material_h<true>(magnetic),
      m_sld_re(std::move(sld_re)),
      m_sld_im(std::move(sld_im)),
      m_magnetic_sld(std::move(magnetic_sld)),
      m_sf_re(std::move(sf_re)),
      m_sf_im(std::move(sf_im)),
      m_sf_phase(std::move(sf_phase)),
      m_gx(std::move(gx)),
      m_gy(std::move(gy)),
      m_gz(std::move(gz)) {}

template <class M, class P>
abc_generic_material_h<M, P>::abc_generic_material_h(const abc_generic_material_h& other)
    : abc_homogeneous_material_h<true>(other),
      m_sld_re(core::deep_copy, other.m_sld_re),
      m_sld_im(core::deep_copy, other.m_sld_im),
      m_magnetic_sld(core::deep_copy, other.m_magnetic_sld),
      m_sf_re(core::deep_copy, other.m_sf_re),
      m_sf_im(core::deep_copy, other.m_sf_im),
      m_sf_phase(other.m_sf_phase),
      m_gx(core::deep_copy, other.m_gx),
      m_gy(core::deep_copy, other.m_gy),
      m_gz(core::deep_copy, other.m_gz) {}

template <class M, class P>
abc_generic_material_h<M, P>::~abc_generic_material_h() = default;

template <class M, class P>
std::complex<double> abc_generic_material_h<M, P>::get_sld(const source_t&) const {
    update();
    const double re = core::operand_value(m_sld_re);
    update();
    return {re, core::operand_value(m_sld_im)};
}

template <class M, class P>
double abc_generic_material_h<M, P>::get_magnetic_sld(const source_t&) const {
    update();
    return m_magnetic_sld.empty() ? 0.0 : core::operand_value(m_magnetic_sld);
}

template <class M, class P>
void abc_generic_material_h<M, P>::get_structure_factor(const source_t&, int, int, int, double* sf_re, double* sf_im,
                                                        double* phase) const {
    update();
    *sf_re = core::operand_value(m_sf_re);
    update();
    *sf_im = core::operand_value(m_sf_im);
    *phase = m_sf_phase.get_double_value();
}

template <class M, class P>
void abc_generic_material_h<M, P>::get_reciprocal_vector(int, int, int, double* gx, double* gy, double* gz) const {
    update();
    *gx = core::operand_value(m_gx);
    update();
    *gy = core::operand_value(m_gy);
    update();
    *gz = core::operand_value(m_gz);
}

template <class M, class P>
void abc_generic_material_h<M, P>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    m_sld_re.visit_entities(visitor, depth);
    m_sld_im.visit_entities(visitor, depth);
    m_sf_re.visit_entities(visitor, depth);
    m_sf_im.visit_entities(visitor, depth);
    if (!m_magnetic_sld.empty()) m_magnetic_sld.visit_entities(visitor, depth);
    m_gx.visit_entities(visitor, depth);
    m_gy.visit_entities(visitor, depth);
    m_gz.visit_entities(visitor, depth);
}

template <class M, class P>
void abc_generic_material_h<M, P>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_material_i>(ar, *this);
    for (const P* member : {&m_sld_re, &m_sld_im, &m_magnetic_sld, &m_sf_re, &m_sf_im}) save_member(ar, *member);
    sz::save_setting_t(ar, m_sf_phase);
    for (const P* member : {&m_gx, &m_gy, &m_gz}) save_member(ar, *member);
    sz::save_value(ar, m_magnetic);
}

template <class M, class P>
void abc_generic_material_h<M, P>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_material_i>(ar, *this);
    for (P* member : {&m_sld_re, &m_sld_im, &m_magnetic_sld, &m_sf_re, &m_sf_im}) load_member(ar, *member);
    sz::load_setting_t(ar, m_sf_phase);
    for (P* member : {&m_gx, &m_gy, &m_gz}) load_member(ar, *member);
    sz::load_value(ar, m_magnetic);
}

template <class M>
generic_material_h<M>* generic_material_h<M>::clone() const {
    return new generic_material_h(*this);
}

template class abc_generic_material_h<material_t, core::parameter_t>;
template class abc_generic_material_h<material_t, core::functor_t<double>>;
template class generic_material_h<material_t>;

}  // namespace ulvane::scattering::material
