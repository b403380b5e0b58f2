#pragma once

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/numeric_crystal_material_h.h"
#include "ulvane/scattering/material/unitcell_t.h"

namespace ulvane::scattering::material {

// The crystal family over members of kind P: the numbers of the generic material, and the
// reciprocal-lattice vector of any reflection from a unit cell, which copies clone.
template <class M, class P>
class abc_crystal_material_h
    : public core::member_visits_h<abc_crystal_material_h<M, P>, abc_numeric_crystal_material_h<P>> {
    using base_type = core::member_visits_h<abc_crystal_material_h<M, P>, abc_numeric_crystal_material_h<P>>;

public:
    using typename abc_numeric_crystal_material_h<P>::entity_interface_type;

    // The registry's default instance: empty members, flag false, left to `load`.
    abc_crystal_material_h() = default;
    abc_crystal_material_h(P sld_re, P sld_im, P magnetic_sld, P sf_re, P sf_im, core::setting_t sf_phase,
                           unitcell_t cell, bool magnetic);
    abc_crystal_material_h(const abc_crystal_material_h& other) : base_type(other) { core::copy_members(*this, other); }
    ~abc_crystal_material_h() override;

    // 0 when there is no magnetic member (then without an `update`); the magnetic flag is not read.
    double get_magnetic_sld(const source_t& source) const override;
    // The cell's reciprocal-lattice vector of (h, k, l).
    void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const override;
    // The shared fields, the cell, the flag (1 byte).
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

protected:
    unitcell_t m_cell;

public:
    // After the shared fields in the record.
    using self = abc_crystal_material_h;
    using members = core::member_list<core::member<&self::m_cell>, core::member<&self::m_magnetic>>;
};

// "crystal_material_handler".
template <class M>
class crystal_material_h : public abc_crystal_material_h<M, core::parameter_t> {
public:
    using abc_crystal_material_h<M, core::parameter_t>::abc_crystal_material_h;

    crystal_material_h* clone() const override;
};

}  // namespace ulvane::scattering::material

extern template class ulvane::scattering::material::abc_crystal_material_h<ulvane::scattering::material_t,
                                                                           ulvane::core::parameter_t>;
extern template class ulvane::scattering::material::abc_crystal_material_h<ulvane::scattering::material_t,
                                                                           ulvane::core::functor_t<double>>;
extern template class ulvane::scattering::material::crystal_material_h<ulvane::scattering::material_t>;
