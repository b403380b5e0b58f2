/*
 * Answers the scattering queries of a crystal whose SLD and structure factor are plain members,
 * while its reciprocal-lattice vectors come from a unit cell. Each query runs update before it
 * evaluates a member, so that a graded subclass can put its position in place. Copies clone the
 * value members and the cell, which keeps a change in one material out of the other. save and load
 * walk the same fields in the same order.
 */
#include "ulvane/scattering/material/crystal_material_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/scattering/material/member_record.h"

namespace ulvane::scattering::material {

namespace sz = core::serialization;

template <class M, class P>
abc_crystal_material_h<M, P>::abc_crystal_material_h(P sld_re, P sld_im, P magnetic_sld, P sf_re, P sf_im,
                                                     core::setting_t sf_phase, unitcell_t cell, bool magnetic)
    : abc_homogeneous_material_h<true>(magnetic),
      m_sld_re(std::move(sld_re)),
      m_sld_im(std::move(sld_im)),
      m_magnetic_sld(std::move(magnetic_sld)),
      m_sf_re(std::move(sf_re)),
      m_sf_im(std::move(sf_im)),
      m_sf_phase(std::move(sf_phase)),
      m_cell(std::move(cell)) {}

// m_sf_phase is the one member copied without deep_copy; it follows the copy constructor of
// setting_t.
template <class M, class P>
abc_crystal_material_h<M, P>::abc_crystal_material_h(const abc_crystal_material_h& other)
    : abc_homogeneous_material_h<true>(other),
      m_sld_re(core::deep_copy, other.m_sld_re),
      m_sld_im(core::deep_copy, other.m_sld_im),
      m_magnetic_sld(core::deep_copy, other.m_magnetic_sld),
      m_sf_re(core::deep_copy, other.m_sf_re),
      m_sf_im(core::deep_copy, other.m_sf_im),
      m_sf_phase(other.m_sf_phase),
      m_cell(core::deep_copy, other.m_cell) {}

template <class M, class P>
abc_crystal_material_h<M, P>::~abc_crystal_material_h() = default;

template <class M, class P>
std::complex<double> abc_crystal_material_h<M, P>::get_sld(const source_t&) const {
    update();
    const double re = core::operand_value(m_sld_re);
    // The imaginary part needs the position written again, since evaluating the real part may have
    // changed a variable both use.
    update();
    return {re, core::operand_value(m_sld_im)};
}

template <class M, class P>
double abc_crystal_material_h<M, P>::get_magnetic_sld(const source_t&) const {
    // A material without a magnetic member leaves here before update, so this query then writes no
    // position.
    if (m_magnetic_sld.empty()) return 0.0;
    update();
    return core::operand_value(m_magnetic_sld);
}

// The indices are ignored: every reflection gets the same structure factor, although
// get_reciprocal_vector does depend on h, k and l. The phase is a setting and not a member of kind
// P, so no update precedes its read.
template <class M, class P>
void abc_crystal_material_h<M, P>::get_structure_factor(const source_t&, int, int, int, double* sf_re, double* sf_im,
                                                        double* phase) const {
    update();
    *sf_re = core::operand_value(m_sf_re);
    update();
    *sf_im = core::operand_value(m_sf_im);
    *phase = m_sf_phase.get_double_value();
}

template <class M, class P>
void abc_crystal_material_h<M, P>::get_reciprocal_vector(int h, int k, int l, double* gx, double* gy,
                                                         double* gz) const {
    // The cell is read after update as well, so whatever in it depends on the position sees the
    // current one.
    update();
    m_cell.getp()->get_reciprocal_vector(h, k, l, gx, gy, gz);
}

template <class M, class P>
void abc_crystal_material_h<M, P>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    for (P* member : {&m_sld_re, &m_sld_im, &m_sf_re, &m_sf_im}) member->visit_entities(visitor, depth);
    // The magnetic member is optional and is skipped when empty. It is visited after the structure
    // factor, whereas the record holds it third, so visit order and record order differ.
    if (!m_magnetic_sld.empty()) m_magnetic_sld.visit_entities(visitor, depth);
    m_cell.visit_entities(visitor, depth);
}

template <class M, class P>
void abc_crystal_material_h<M, P>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_material_i>(ar, *this);
    // The magnetic member is passed on even when empty, so the record has the same sequence of
    // fields with or without it.
    for (const P* member : {&m_sld_re, &m_sld_im, &m_magnetic_sld, &m_sf_re, &m_sf_im}) save_member(ar, *member);
    sz::save_setting_t(ar, m_sf_phase);
    sz::save_unitcell_t(ar, m_cell);
    sz::save_value(ar, m_magnetic);
}

// Reads in exactly the order save writes; a field added to one must go to the same place in the
// other.
template <class M, class P>
void abc_crystal_material_h<M, P>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_material_i>(ar, *this);
    for (P* member : {&m_sld_re, &m_sld_im, &m_magnetic_sld, &m_sf_re, &m_sf_im}) load_member(ar, *member);
    sz::load_setting_t(ar, m_sf_phase);
    sz::load_unitcell_t(ar, m_cell);
    sz::load_value(ar, m_magnetic);
}

template <class M>
crystal_material_h<M>* crystal_material_h<M>::clone() const {
    return new crystal_material_h(*this);
}

// The template bodies live in this file and the header declares these instantiations extern, so
// another member kind needs its own line here and there.
template class abc_crystal_material_h<material_t, core::parameter_t>;
template class abc_crystal_material_h<material_t, core::functor_t<double>>;
template class crystal_material_h<material_t>;

}  // namespace ulvane::scattering::material
