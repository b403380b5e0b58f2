#include "ulvane/scattering/material/amorphous_material_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::scattering::material {

namespace sz = core::serialization;

template <class M, class P>
abc_amorphous_material_h<M, P>::abc_amorphous_material_h(P sld_re, P sld_im, P magnetic_sld, bool magnetic)
    : abc_homogeneous_material_h<false>(magnetic),
      m_sld_re(std::move(sld_re)),
      m_sld_im(std::move(sld_im)),
      m_magnetic_sld(std::move(magnetic_sld)) {}

template <class M, class P>
abc_amorphous_material_h<M, P>::~abc_amorphous_material_h() = default;

template <class M, class P>
std::complex<double> abc_amorphous_material_h<M, P>::get_sld(const source_t&) const {
    update();
    const double re = core::operand_value(m_sld_re);
    update();
    return {re, core::operand_value(m_sld_im)};
}

template <class M, class P>
double abc_amorphous_material_h<M, P>::get_magnetic_sld(const source_t&) const {
    if (!m_magnetic) return 0.0;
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

template <class M, class P>
void abc_amorphous_material_h<M, P>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
}

template <class M, class P>
void abc_amorphous_material_h<M, P>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_material_i>(ar, *this);
    sz::save_members(ar, *this);
}

template <class M, class P>
void abc_amorphous_material_h<M, P>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_material_i>(ar, *this);
    sz::load_members(ar, *this);
}

template <class M>
amorphous_material_h<M>* amorphous_material_h<M>::clone() const {
    return new amorphous_material_h(*this);
}

template class abc_amorphous_material_h<material_t, core::parameter_t>;
template class abc_amorphous_material_h<material_t, core::functor_t<double>>;
template class amorphous_material_h<material_t>;

}  // namespace ulvane::scattering::material
