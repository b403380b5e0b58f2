/*
 * Holds a crystal's SLD and the structure factor of one reflection as plain numeric members and
 * returns them without consulting the source or the indices. Each numeric read is preceded by the
 * update hook, through which a graded subclass sets its position. The phase is a setting, read
 * directly and left out of the child visit.
 */
#include "ulvane/scattering/material/numeric_crystal_material_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::scattering::material {

namespace sz = core::serialization;

template <class P>
abc_numeric_crystal_material_h<P>::abc_numeric_crystal_material_h(P sld_re, P sld_im, P magnetic_sld, P sf_re, P sf_im,
                                                                  core::setting_t sf_phase, bool magnetic)
    : abc_homogeneous_material_h<true>(magnetic),
      m_sld_re(std::move(sld_re)),
      m_sld_im(std::move(sld_im)),
      m_magnetic_sld(std::move(magnetic_sld)),
      m_sf_re(std::move(sf_re)),
      m_sf_im(std::move(sf_im)),
      m_sf_phase(std::move(sf_phase)) {}

template <class P>
abc_numeric_crystal_material_h<P>::~abc_numeric_crystal_material_h() = default;

template <class P>
std::complex<double> abc_numeric_crystal_material_h<P>::get_sld(const source_t&) const {
    update();
    const double re = core::operand_value(m_sld_re);
    // Repeated so that the imaginary part, too, is evaluated straight after the hook, whatever
    // evaluating the real part did.
    update();
    return {re, core::operand_value(m_sld_im)};
}

template <class P>
void abc_numeric_crystal_material_h<P>::get_structure_factor(const source_t&, int, int, int, double* sf_re,
                                                             double* sf_im, double* phase) const {
    update();
    *sf_re = core::operand_value(m_sf_re);
    update();
    *sf_im = core::operand_value(m_sf_im);
    *phase = m_sf_phase.get_double_value();
}

template <class P>
void abc_numeric_crystal_material_h<P>::iterate_children(std::function<void(entity_interface_type*)> visitor,
                                                         int depth) {
    for (P* member : {&m_sld_re, &m_sld_im, &m_sf_re, &m_sf_im}) member->visit_entities(visitor, depth);
    // The magnetic SLD is optional, so an empty handle is skipped; the four members above are
    // visited unchecked.
    if (!m_magnetic_sld.empty()) m_magnetic_sld.visit_entities(visitor, depth);
}

template <class P>
void abc_numeric_crystal_material_h<P>::save_numbers(sz::output_archive_t& ar) const {
    sz::save_base_part<abc_material_i>(ar, *this);
    sz::save_members(ar, *this);
}

template <class P>
void abc_numeric_crystal_material_h<P>::load_numbers(sz::input_archive_t& ar) {
    // Must mirror save_numbers: base part first, then the fields in member-list order, which
    // differs from the child visit order.
    sz::load_base_part<abc_material_i>(ar, *this);
    sz::load_members(ar, *this);
}

template class abc_numeric_crystal_material_h<core::parameter_t>;
template class abc_numeric_crystal_material_h<core::functor_t<double>>;

}  // namespace ulvane::scattering::material
