#pragma once

#include <complex>
#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/material/abc_material_i.h"

namespace ulvane::scattering::material {

// What the generic and the crystal families share over members of kind P (parameter_t, or
// functor_t<double> for the graded material): a crystal whose SLD, optional magnetic SLD (an
// empty handle means none) and structure factor of one reflection are given as numbers. The
// phase is a double setting shared by copies and read when asked for (not among the material's
// settings, so its changes raise no event). The source is not read. The operations call `update`
// before they read a member, so that a graded subclass can set its position first. This class has
// no archive record of its own: a family writes these fields within its record.
template <class P>
class abc_numeric_crystal_material_h : public abc_homogeneous_material_h<true> {
public:
    abc_numeric_crystal_material_h() = default;
    abc_numeric_crystal_material_h(P sld_re, P sld_im, P magnetic_sld, P sf_re, P sf_im, core::setting_t sf_phase,
                                   bool magnetic);
    // Members by their kind's copy rule (a free parameter is shared, an expression or a functor
    // is cloned); the phase setting is shared.
    abc_numeric_crystal_material_h(const abc_numeric_crystal_material_h& other)
        : abc_homogeneous_material_h<true>(other) {
        core::copy_members(*this, other);
    }
    abc_numeric_crystal_material_h& operator=(const abc_numeric_crystal_material_h&) = delete;
    ~abc_numeric_crystal_material_h() override;

    std::complex<double> get_sld(const source_t& source) const override;
    // std::bad_variant_access when the phase setting does not hold a double.
    void get_structure_factor(const source_t& source, int h, int k, int l, double* sf_re, double* sf_im,
                              double* phase) const override;
    // The SLD parts, the structure-factor magnitudes, then the magnetic SLD when there is one.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;

protected:
    // Runs before members are read; nothing to do for a material that is not graded.
    virtual void update() const {}

    // The abc_material_i part; the SLD parts, the magnetic SLD and the magnitudes; the phase setting.
    void save_numbers(core::serialization::output_archive_t& ar) const;
    void load_numbers(core::serialization::input_archive_t& ar);

    P m_sld_re;
    P m_sld_im;
    P m_magnetic_sld;
    P m_sf_re;
    P m_sf_im;
    core::setting_t m_sf_phase;

public:
    // In record order; the child visit, whose order differs, is written out.
    using self = abc_numeric_crystal_material_h;
    using members = core::member_list<core::member<&self::m_sld_re>, core::member<&self::m_sld_im>,
                                      core::member<&self::m_magnetic_sld>, core::member<&self::m_sf_re>,
                                      core::member<&self::m_sf_im>,
                                      core::member<&self::m_sf_phase, core::copy_rule::share, core::visit_rule::none>>;
};

}  // namespace ulvane::scattering::material

extern template class ulvane::scattering::material::abc_numeric_crystal_material_h<ulvane::core::parameter_t>;
extern template class ulvane::scattering::material::abc_numeric_crystal_material_h<ulvane::core::functor_t<double>>;
