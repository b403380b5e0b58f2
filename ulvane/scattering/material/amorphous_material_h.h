#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/material/abc_material_i.h"
#include "ulvane/scattering/material/material_t.h"

namespace ulvane::scattering::material {

// The amorphous family over members of kind P (parameter_t, or functor_t<double> for the graded
// material): a complex SLD given as two numbers, and an optional magnetic SLD (an empty handle
// means none) that counts only while the magnetic flag is set. The source is not read. The
// family's operations call `update` before they read a member, so that a graded subclass can set
// its position first.
template <class M, class P>
class abc_amorphous_material_h
    : public core::member_handler_h<abc_amorphous_material_h<M, P>, abc_homogeneous_material_h<false>, abc_material_i> {
    using base_type = core::member_handler_h<abc_amorphous_material_h<M, P>, abc_homogeneous_material_h<false>,
                                             ulvane::scattering::material::abc_material_i>;

public:
    // The registry's default instance: empty members, flag false, left to `load`.
    abc_amorphous_material_h() = default;
    abc_amorphous_material_h(P sld_re, P sld_im, P magnetic_sld, bool magnetic);
    // Members by their kind's copy rule: a free parameter is shared, an expression or a functor
    // is cloned.
    abc_amorphous_material_h(const abc_amorphous_material_h& other) : base_type(other) {
        core::copy_members(*this, other);
    }
    abc_amorphous_material_h& operator=(const abc_amorphous_material_h&) = delete;
    ~abc_amorphous_material_h() override;

    std::complex<double> get_sld(const source_t& source) const override;
    // 0 while the flag is clear; otherwise the magnetic member (object_impl_exc when it is empty).
    double get_magnetic_sld(const source_t& source) const override;
    void get_structure_factor(const source_t& source, int h, int k, int l, double* sf_re, double* sf_im,
                              double* phase) const override;
    void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const override;

protected:
    // Runs before members are read; nothing to do for a material that is not graded.
    virtual void update() const {}

    P m_sld_re;
    P m_sld_im;
    P m_magnetic_sld;

public:
    // Visited, and recorded after the abc_material_i part (an empty member as such; the flag 1 byte).
    using self = abc_amorphous_material_h;
    using members =
        core::member_list<core::member<&self::m_sld_re>, core::member<&self::m_sld_im>,
                          core::member<&self::m_magnetic_sld, core::copy_rule::deep, core::visit_rule::if_set>,
                          core::member<&self::m_magnetic>>;
};

// "amorphous_material_handler".
template <class M>
class amorphous_material_h : public abc_amorphous_material_h<M, core::parameter_t> {
public:
    using abc_amorphous_material_h<M, core::parameter_t>::abc_amorphous_material_h;

    amorphous_material_h* clone() const override;
};

}  // namespace ulvane::scattering::material

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::material::abc_amorphous_material_h<ulvane::scattering::material_t, ulvane::core::parameter_t>,
    ulvane::scattering::material::abc_homogeneous_material_h<false>, ulvane::scattering::material::abc_material_i>;
extern template class ulvane::scattering::material::abc_amorphous_material_h<ulvane::scattering::material_t,
                                                                             ulvane::core::parameter_t>;
extern template class ulvane::core::member_handler_h<
    ulvane::scattering::material::abc_amorphous_material_h<ulvane::scattering::material_t,
                                                           ulvane::core::functor_t<double>>,
    ulvane::scattering::material::abc_homogeneous_material_h<false>, ulvane::scattering::material::abc_material_i>;
extern template class ulvane::scattering::material::abc_amorphous_material_h<ulvane::scattering::material_t,
                                                                             ulvane::core::functor_t<double>>;
extern template class ulvane::scattering::material::amorphous_material_h<ulvane::scattering::material_t>;
