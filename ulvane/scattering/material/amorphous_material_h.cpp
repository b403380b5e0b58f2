/*
 * Answers the scattering queries of a material without a lattice: a complex SLD read from two
 * members, a magnetic SLD gated by the flag, and zeros for the structure factor and the reciprocal
 * vector. A query calls the virtual update before it reads a member, so that a graded subclass can
 * write its position first. Copying, visiting and recording work from the member list in the
 * class, so a new member has to be listed there too.
 */
#include "ulvane/scattering/material/amorphous_material_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::scattering::material {

template <class M, class P>
abc_amorphous_material_h<M, P>::abc_amorphous_material_h(P sld_re, P sld_im, P magnetic_sld, bool magnetic)
    : abc_amorphous_material_h::base_type(magnetic),
      m_sld_re(std::move(sld_re)),
      m_sld_im(std::move(sld_im)),
      m_magnetic_sld(std::move(magnetic_sld)) {}

template <class M, class P>
abc_amorphous_material_h<M, P>::~abc_amorphous_material_h() = default;

template <class M, class P>
std::complex<double> abc_amorphous_material_h<M, P>::get_sld(const source_t&) const {
    update();
    const double re = core::operand_value(m_sld_re);
    // Repeated because evaluating the real part may have moved a variable that the imaginary part
    // reads as well.
    update();
    return {re, core::operand_value(m_sld_im)};
}

template <class M, class P>
double abc_amorphous_material_h<M, P>::get_magnetic_sld(const source_t&) const {
    // Tested first, so a material with a clear flag may leave the magnetic member empty: it is
    // never evaluated.
    if (!this->m_magnetic) return 0.0;
    update();
    return core::operand_value(m_magnetic_sld);
}

template <class M, class P>
void abc_amorphous_material_h<M, P>::get_structure_factor(const source_t&, int, int, int, double* sf_re, double* sf_im,
                                                          double* phase) const {
    update();
    *sf_re = 0.0;
    *sf_im = 0.0;
    *phase = 0.0;
}

template <class M, class P>
void abc_amorphous_material_h<M, P>::get_reciprocal_vector(int, int, int, double* gx, double* gy, double* gz) const {
    update();
    *gx = 0.0;
    *gy = 0.0;
    *gz = 0.0;
}

template <class M>
amorphous_material_h<M>* amorphous_material_h<M>::clone() const {
    return new amorphous_material_h(*this);
}

template class abc_amorphous_material_h<material_t, core::parameter_t>;
template class abc_amorphous_material_h<material_t, core::functor_t<double>>;
template class amorphous_material_h<material_t>;

}  // namespace ulvane::scattering::material

// These stand outside the namespace above because an explicit instantiation must appear in a
// namespace that encloses its template.
template class ulvane::core::member_handler_h<
    ulvane::scattering::material::abc_amorphous_material_h<ulvane::scattering::material_t, ulvane::core::parameter_t>,
    ulvane::scattering::material::abc_homogeneous_material_h<false>, ulvane::scattering::material::abc_material_i>;
template class ulvane::core::member_handler_h<ulvane::scattering::material::abc_amorphous_material_h<
                                                  ulvane::scattering::material_t, ulvane::core::functor_t<double>>,
                                              ulvane::scattering::material::abc_homogeneous_material_h<false>,
                                              ulvane::scattering::material::abc_material_i>;
