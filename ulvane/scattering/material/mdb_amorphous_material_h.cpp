/*
 * Computes the SLD of an amorphous material from a database record, a mass density and two scales,
 * and answers structure-factor and reciprocal-vector queries with zeros. get_sld leads: it forms
 * the composition sums, runs the update hook, then asks the virtual get_density, which one variant
 * answers from its own member and another from the record. The source matters to the SLD alone.
 * Explicit instantiations at the end emit the templates for both member kinds.
 */
#include "ulvane/scattering/material/mdb_amorphous_material_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/scattering/material/composition_sld.h"

namespace ulvane::scattering::material {

template <class M, class P>
abc_mdb_amorphous_material_h<M, P>::abc_mdb_amorphous_material_h(mdb_t mdb, record_t record, P sld_re_scale,
                                                                 P sld_im_scale, P magnetic_sld, bool magnetic)
    : abc_mdb_amorphous_material_h::base_type(magnetic),
      m_mdb(std::move(mdb)),
      m_record(std::move(record)),
      m_sld_re_scale(std::move(sld_re_scale)),
      m_sld_im_scale(std::move(sld_im_scale)),
      m_magnetic_sld(std::move(magnetic_sld)) {}

template <class M, class P>
abc_mdb_amorphous_material_h<M, P>::~abc_mdb_amorphous_material_h() = default;

template <class M, class P>
std::complex<double> abc_mdb_amorphous_material_h<M, P>::get_sld(const source_t& source) const {
    // record() is virtual and may replace m_record in a keyed variant, so it is called ahead of
    // the sums, and the final step reuses the same reference.
    const record_t& composition = record();
    const composition_sums_t sums = sum_composition(m_mdb, composition, source);
    // Must precede the density and scale reads, since functor members may depend on the position
    // that a graded subclass sets here. The sums use no numeric member and can come first; if they
    // throw, the hook has not run.
    update();
    const double density = get_density();
    const double re_scale = core::operand_value(m_sld_re_scale);
    const double im_scale = core::operand_value(m_sld_im_scale);
    return composition_sld(sums, density, re_scale, im_scale, composition, source);
}

template <class M, class P>
double abc_mdb_amorphous_material_h<M, P>::get_magnetic_sld(const source_t&) const {
    update();
    return core::operand_value(m_magnetic_sld);
}

template <class M, class P>
void abc_mdb_amorphous_material_h<M, P>::get_structure_factor(const source_t&, int, int, int, double* sf_re,
                                                              double* sf_im, double* phase) const {
    // There is no lattice, so the indices are ignored: (0, 0, 0) and (1, 1, 1) give the same
    // zeros. The three pointers are written unconditionally and must not be null.
    update();
    *sf_re = 0.0;
    *sf_im = 0.0;
    *phase = 0.0;
}

template <class M, class P>
void abc_mdb_amorphous_material_h<M, P>::get_reciprocal_vector(int, int, int, double* gx, double* gy,
                                                               double* gz) const {
    update();
    *gx = 0.0;
    *gy = 0.0;
    *gz = 0.0;
}

template <class M, class P>
abc_mdb_amorphous_explicit_density_material_h<M, P>::abc_mdb_amorphous_explicit_density_material_h(
    mdb_t mdb, record_t record, P density, P sld_re_scale, P sld_im_scale, P magnetic_sld, bool magnetic)
    : abc_mdb_amorphous_explicit_density_material_h::base_type(std::move(mdb), std::move(record),
                                                               std::move(sld_re_scale), std::move(sld_im_scale),
                                                               std::move(magnetic_sld), magnetic),
      m_density(std::move(density)) {}

template <class M, class P>
abc_mdb_amorphous_explicit_density_material_h<M, P>::~abc_mdb_amorphous_explicit_density_material_h() = default;

template <class M, class P>
double abc_mdb_amorphous_explicit_density_material_h<M, P>::get_density() const {
    return core::operand_value(m_density);
}

// Goes through the virtual record() instead of m_record, so that a keyed variant takes the density
// from the record its key names now. The this-> is needed because the base depends on the template
// parameters.
template <class M, class P>
double abc_mdb_amorphous_record_density_material_h<M, P>::get_density() const {
    return this->record().getp()->get_density();
}

template <class M>
mdb_amorphous_material_h<M>* mdb_amorphous_material_h<M>::clone() const {
    return new mdb_amorphous_material_h(*this);
}

// The member functions are defined in this file, not in the header, so another material or member
// kind must be added to this list or its users will not link.
template class abc_mdb_amorphous_material_h<material_t, core::parameter_t>;
template class abc_mdb_amorphous_material_h<material_t, core::functor_t<double>>;
template class abc_mdb_amorphous_explicit_density_material_h<material_t, core::parameter_t>;
template class abc_mdb_amorphous_explicit_density_material_h<material_t, core::functor_t<double>>;
template class abc_mdb_amorphous_record_density_material_h<material_t, core::parameter_t>;
template class abc_mdb_amorphous_record_density_material_h<material_t, core::functor_t<double>>;
template class mdb_amorphous_material_h<material_t>;

}  // namespace ulvane::scattering::material

// Sits at global scope because an explicit instantiation must stand in a namespace enclosing its
// template, and member_handler_h belongs to ulvane::core. The record-density variant derives
// directly from the family class and so needs no entry.
#define ULVANE_MDB_AMORPHOUS_FAMILY_MEMBERS(P)                                                                      \
    template class ulvane::core::member_handler_h<                                                                  \
        ulvane::scattering::material::abc_mdb_amorphous_material_h<ulvane::scattering::material_t, P>,              \
        ulvane::scattering::material::abc_homogeneous_material_h<false>,                                            \
        ulvane::scattering::material::abc_material_i>;                                                              \
    template class ulvane::core::member_handler_h<                                                                  \
        ulvane::scattering::material::abc_mdb_amorphous_explicit_density_material_h<ulvane::scattering::material_t, \
                                                                                    P>,                             \
        ulvane::scattering::material::abc_mdb_amorphous_material_h<ulvane::scattering::material_t, P>>;
ULVANE_MDB_AMORPHOUS_FAMILY_MEMBERS(ulvane::core::parameter_t)
ULVANE_MDB_AMORPHOUS_FAMILY_MEMBERS(ulvane::core::functor_t<double>)
#undef ULVANE_MDB_AMORPHOUS_FAMILY_MEMBERS
