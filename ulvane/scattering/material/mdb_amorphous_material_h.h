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
#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/mdb/record_t.h"

namespace ulvane::scattering::material {

// The database-backed amorphous family over members of kind P (parameter_t, or functor_t<double>
// for the graded materials): the SLD of a composition record, from the database's scattering
// factors and masses for the source and a mass density (in g/cm³) that each variant finds its own
// way, times two scales. The magnetic SLD is required and counted whatever the magnetic flag. The
// database and the record are shared by copies. The family's operations call `update` before they
// read a member, so that a graded subclass can set its position first.
template <class M, class P>
class abc_mdb_amorphous_material_h : public core::member_handler_h<abc_mdb_amorphous_material_h<M, P>,
                                                                   abc_homogeneous_material_h<false>, abc_material_i> {
    using base_type =
        core::member_handler_h<abc_mdb_amorphous_material_h<M, P>, abc_homogeneous_material_h<false>, abc_material_i>;

public:
    // The registry's default instance: empty members, flag false, left to `load`.
    abc_mdb_amorphous_material_h() = default;
    abc_mdb_amorphous_material_h(mdb_t mdb, record_t record, P sld_re_scale, P sld_im_scale, P magnetic_sld,
                                 bool magnetic);
    // Shares the database and the record; members by their kind's copy rule (a free parameter is
    // shared, an expression or a functor is cloned).
    abc_mdb_amorphous_material_h(const abc_mdb_amorphous_material_h& other) : base_type(other) {
        core::copy_members(*this, other);
    }
    abc_mdb_amorphous_material_h& operator=(const abc_mdb_amorphous_material_h&) = delete;
    ~abc_mdb_amorphous_material_h() override;

    // The composition SLD: the entry sums, `update`, then the density and the two scales, in Å⁻²
    // (nm⁻² for a source in "nm"). An empty record entry list gives 0; errors of the database
    // name the element, and an empty source fails as the first element's factor (or, without
    // entries, as "source has not been initialized or provided").
    std::complex<double> get_sld(const source_t& source) const override;
    double get_magnetic_sld(const source_t& source) const override;
    void get_structure_factor(const source_t& source, int h, int k, int l, double* sf_re, double* sf_im,
                              double* phase) const override;
    void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const override;
    // The mass density in g/cm³.
    virtual double get_density() const = 0;

protected:
    // Runs before members are read; nothing to do for a material that is not graded.
    virtual void update() const {}
    // The record, as every operation reads it; a keyed variant first finds it again when its key
    // was written since.
    virtual const record_t& record() const { return m_record; }

    mdb_t m_mdb;
    // Mutable so that a keyed variant can follow its key on use.
    mutable record_t m_record;
    P m_sld_re_scale;
    P m_sld_im_scale;
    P m_magnetic_sld;

public:
    // The two scales and the magnetic SLD are visited, not the database and the record; all are
    // recorded after the abc_material_i part, the flag as 1 byte.
    using self = abc_mdb_amorphous_material_h;
    using members = core::member_list<core::member<&self::m_mdb, core::copy_rule::share, core::visit_rule::none>,
                                      core::member<&self::m_record, core::copy_rule::share, core::visit_rule::none>,
                                      core::member<&self::m_sld_re_scale>, core::member<&self::m_sld_im_scale>,
                                      core::member<&self::m_magnetic_sld>, core::member<&self::m_magnetic>>;
};

// The variants whose density is a member of its own.
template <class M, class P>
class abc_mdb_amorphous_explicit_density_material_h
    : public core::member_handler_h<abc_mdb_amorphous_explicit_density_material_h<M, P>,
                                    abc_mdb_amorphous_material_h<M, P>> {
    using base_type =
        core::member_handler_h<abc_mdb_amorphous_explicit_density_material_h<M, P>, abc_mdb_amorphous_material_h<M, P>>;

public:
    using typename abc_mdb_amorphous_material_h<M, P>::entity_interface_type;

    abc_mdb_amorphous_explicit_density_material_h() = default;
    abc_mdb_amorphous_explicit_density_material_h(mdb_t mdb, record_t record, P density, P sld_re_scale, P sld_im_scale,
                                                  P magnetic_sld, bool magnetic);
    abc_mdb_amorphous_explicit_density_material_h(const abc_mdb_amorphous_explicit_density_material_h& other)
        : base_type(other) {
        core::copy_members(*this, other);
    }
    ~abc_mdb_amorphous_explicit_density_material_h() override;

    // The value of the density member.
    double get_density() const override;

protected:
    P m_density;

public:
    // Visited after the family's members; recorded after the family's part (its version first).
    using self = abc_mdb_amorphous_explicit_density_material_h;
    using members = core::member_list<core::member<&self::m_density>>;
};

// The variants that take the density stored in their record. Their record is the family's, with
// no version of its own base.
template <class M, class P>
class abc_mdb_amorphous_record_density_material_h : public abc_mdb_amorphous_material_h<M, P> {
public:
    using abc_mdb_amorphous_material_h<M, P>::abc_mdb_amorphous_material_h;

    // The record's density.
    double get_density() const override;
};

// "mdb_amorphous_material_handler": a fixed record, never replaced, and a density member.
template <class M>
class mdb_amorphous_material_h : public abc_mdb_amorphous_explicit_density_material_h<M, core::parameter_t> {
public:
    using abc_mdb_amorphous_explicit_density_material_h<
        M, core::parameter_t>::abc_mdb_amorphous_explicit_density_material_h;

    mdb_amorphous_material_h* clone() const override;
};

}  // namespace ulvane::scattering::material

#define ULVANE_MDB_AMORPHOUS_FAMILY_EXTERN(P)                                                                        \
    extern template class ulvane::core::member_handler_h<                                                            \
        ulvane::scattering::material::abc_mdb_amorphous_material_h<ulvane::scattering::material_t, P>,               \
        ulvane::scattering::material::abc_homogeneous_material_h<false>,                                             \
        ulvane::scattering::material::abc_material_i>;                                                               \
    extern template class ulvane::core::member_handler_h<                                                            \
        ulvane::scattering::material::abc_mdb_amorphous_explicit_density_material_h<ulvane::scattering::material_t,  \
                                                                                    P>,                              \
        ulvane::scattering::material::abc_mdb_amorphous_material_h<ulvane::scattering::material_t, P>>;              \
    extern template class ulvane::scattering::material::abc_mdb_amorphous_material_h<ulvane::scattering::material_t, \
                                                                                     P>;                             \
    extern template class ulvane::scattering::material::abc_mdb_amorphous_explicit_density_material_h<               \
        ulvane::scattering::material_t, P>;                                                                          \
    extern template class ulvane::scattering::material::abc_mdb_amorphous_record_density_material_h<                 \
        ulvane::scattering::material_t, P>;
ULVANE_MDB_AMORPHOUS_FAMILY_EXTERN(ulvane::core::parameter_t)
ULVANE_MDB_AMORPHOUS_FAMILY_EXTERN(ulvane::core::functor_t<double>)
#undef ULVANE_MDB_AMORPHOUS_FAMILY_EXTERN
extern template class ulvane::scattering::material::mdb_amorphous_material_h<ulvane::scattering::material_t>;
