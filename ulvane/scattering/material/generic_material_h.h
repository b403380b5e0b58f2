#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/material/abc_material_i.h"
#include "ulvane/scattering/material/material_t.h"

namespace ulvane::scattering::material {

// The generic family over members of kind P (parameter_t, or functor_t<double> for the graded
// material): a crystal described by numbers alone, for one reflection. Besides the complex SLD and
// an optional magnetic SLD (an empty handle means none; counted whatever the magnetic flag), it
// holds the two structure-factor magnitudes, their relative phase in units of π (a double
// setting, shared by copies and read when asked for; it is not among the material's settings, so
// its changes raise no event) and the reciprocal-lattice vector. Every reflection gets the same
// answers; the source is not read. The family's operations call `update` before they read a
// member, so that a graded subclass can set its position first.
template <class M, class P>
class abc_generic_material_h : public abc_homogeneous_material_h<true> {
public:
    // The registry's default instance: empty members, flag false, left to `load`.
    abc_generic_material_h() = default;
    abc_generic_material_h(P sld_re, P sld_im, P magnetic_sld, P sf_re, P sf_im, core::setting_t sf_phase, P gx, P gy,
                           P gz, bool magnetic);
    // Members by their kind's copy rule (a free parameter is shared, an expression or a functor
    // is cloned); the phase setting is shared.
    abc_generic_material_h(const abc_generic_material_h& other);
    abc_generic_material_h& operator=(const abc_generic_material_h&) = delete;
    ~abc_generic_material_h() override;

    std::complex<double> get_sld(const source_t& source) const override;
    // The magnetic member, or 0 when there is none.
    double get_magnetic_sld(const source_t& source) const override;
    // std::bad_variant_access when the phase setting does not hold a double.
    void get_structure_factor(const source_t& source, int h, int k, int l, double* sf_re, double* sf_im,
                              double* phase) const override;
    void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const override;
    // The SLD parts, the structure-factor magnitudes, the magnetic SLD when there is one, then the
    // vector's x, y, z.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The abc_material_i part; the SLD parts, the magnetic SLD and the magnitudes; the phase
    // setting; the vector; the flag (1 byte).
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

protected:
    // Runs before members are read; nothing to do for a material that is not graded.
    virtual void update() const {}

    P m_sld_re;
    P m_sld_im;
    P m_magnetic_sld;
    P m_sf_re;
    P m_sf_im;
    core::setting_t m_sf_phase;
    P m_gx;
    P m_gy;
    P m_gz;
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
