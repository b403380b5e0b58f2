#pragma once

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/numeric_crystal_material_h.h"

namespace ulvane::scattering::material {

// The generic family over members of kind P: a crystal described by numbers alone, for one
// reflection, the reciprocal-lattice vector among them. Every reflection gets the same answers.
template <class M, class P>
class abc_generic_material_h
    : public core::member_visits_h<abc_generic_material_h<M, P>, abc_numeric_crystal_material_h<P>> {
    using base_type = core::member_visits_h<abc_generic_material_h<M, P>, abc_numeric_crystal_material_h<P>>;

public:
    using typename abc_numeric_crystal_material_h<P>::entity_interface_type;

    // The registry's default instance: empty members, flag false, left to `load`.
    abc_generic_material_h() = default;
    abc_generic_material_h(P sld_re, P sld_im, P magnetic_sld, P sf_re, P sf_im, core::setting_t sf_phase, P gx, P gy,
                           P gz, bool magnetic);
    abc_generic_material_h(const abc_generic_material_h& other) : base_type(other) { core::copy_members(*this, other); }
    ~abc_generic_material_h() override;

    // The magnetic member, or 0 when there is none; the magnetic flag is not read.
    double get_magnetic_sld(const source_t& source) const override;
    void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const override;
    // The shared fields, the vector, the flag (1 byte).
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

protected:
    P m_gx;
    P m_gy;
    P m_gz;

public:
    // After the shared fields in the record.
    using self = abc_generic_material_h;
    using members = core::member_list<core::member<&self::m_gx>, core::member<&self::m_gy>, core::member<&self::m_gz>,
                                      core::member<&self::m_magnetic>>;
};

// "generic_material_handler".
template <class M>
class generic_material_h : public abc_generic_material_h<M, core::parameter_t> {
public:
    using abc_generic_material_h<M, core::parameter_t>::abc_generic_material_h;

    generic_material_h* clone() const override;
};

}  // namespace ulvane::scattering::material

extern template class ulvane::scattering::material::abc_generic_material_h<ulvane::scattering::material_t,
                                                                           ulvane::core::parameter_t>;
extern template class ulvane::scattering::material::abc_generic_material_h<ulvane::scattering::material_t,
                                                                           ulvane::core::functor_t<double>>;
extern template class ulvane::scattering::material::generic_material_h<ulvane::scattering::material_t>;
