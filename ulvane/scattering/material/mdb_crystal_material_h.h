#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/material/abc_material_i.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/unitcell_t.h"
#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/mdb/record_t.h"

namespace ulvane::scattering::material {

// The database crystal family over members of kind P (parameter_t, or functor_t<double> for the
// graded material): a crystal record lists the atoms of the unit cell by element with their
// fractional positions. The SLD is the record's composition SLD at the density member; the
// structure factor of (h, k, l) sums each atom's scattering factor at |G| times its occupation
// times exp(−i G·r) over the cell, per volume of one formula unit. Both are scaled by members of
// their own. The magnetic SLD is required and counted whatever the magnetic flag. The database and
// the record are shared by copies; so is the cell of a plain material, while a graded copy clones
// its cell, whose values may follow the copy's own position. The family calls no `update`.
template <class M, class P>
class abc_mdb_crystal_material_h : public core::member_handler_h<abc_mdb_crystal_material_h<M, P>,
                                                                 abc_homogeneous_material_h<true>, abc_material_i> {
    using base_type = core::member_handler_h<abc_mdb_crystal_material_h<M, P>, abc_homogeneous_material_h<true>,
                                             ulvane::scattering::material::abc_material_i>;

public:
    // The registry's default instance: empty members, flag false, left to `load`.
    abc_mdb_crystal_material_h() = default;
    abc_mdb_crystal_material_h(mdb_t mdb, record_t record, P density, P sld_re_scale, P sld_im_scale, P sf_re_scale,
                               P sf_im_scale, P magnetic_sld, unitcell_t cell, bool magnetic);
    abc_mdb_crystal_material_h(const abc_mdb_crystal_material_h& other) : base_type(other) {
        core::copy_members(*this, other);
    }
    abc_mdb_crystal_material_h& operator=(const abc_mdb_crystal_material_h&) = delete;
    ~abc_mdb_crystal_material_h() override;

    // The composition SLD with the density member and the two SLD scales.
    std::complex<double> get_sld(const source_t& source) const override;
    double get_magnetic_sld(const source_t& source) const override;
    // |F′| × the real scale, |F″| × the imaginary scale (× 100 for a source in "nm") and their
    // relative phase in units of π. A record without entries gives three zeros. An entry with
    // fewer y or z coordinates than x coordinates is std::out_of_range "invalid vector subscript",
    // and nothing is written.
    void get_structure_factor(const source_t& source, int h, int k, int l, double* sf_re, double* sf_im,
                              double* phase) const override;
    void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const override;

protected:
    mdb_t m_mdb;
    record_t m_record;
    P m_density;
    P m_sld_re_scale;
    P m_sld_im_scale;
    P m_sf_re_scale;
    P m_sf_im_scale;
    P m_magnetic_sld;
    unitcell_t m_cell;

    // A graded material's cell may follow its own position variable, so each graded copy takes a
    // cell of its own; plain copies share theirs.
    static constexpr core::copy_rule cell_copy =
        std::is_same_v<P, core::functor_t<double>> ? core::copy_rule::deep : core::copy_rule::share;

public:
    // Recorded after the abc_material_i part, the flag as 1 byte; the database and the record are not visited.
    using self = abc_mdb_crystal_material_h;
    using members = core::member_list<core::member<&self::m_mdb, core::copy_rule::share, core::visit_rule::none>,
                                      core::member<&self::m_record, core::copy_rule::share, core::visit_rule::none>,
                                      core::member<&self::m_density>, core::member<&self::m_sld_re_scale>,
                                      core::member<&self::m_sld_im_scale>, core::member<&self::m_sf_re_scale>,
                                      core::member<&self::m_sf_im_scale>, core::member<&self::m_magnetic_sld>,
                                      core::member<&self::m_cell, cell_copy>, core::member<&self::m_magnetic>>;
};

// "mdb_crystal_material_handler".
template <class M>
class mdb_crystal_material_h : public abc_mdb_crystal_material_h<M, core::parameter_t> {
public:
    using abc_mdb_crystal_material_h<M, core::parameter_t>::abc_mdb_crystal_material_h;

    mdb_crystal_material_h* clone() const override;
};

}  // namespace ulvane::scattering::material

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::material::abc_mdb_crystal_material_h<ulvane::scattering::material_t, ulvane::core::parameter_t>,
    ulvane::scattering::material::abc_homogeneous_material_h<true>, ulvane::scattering::material::abc_material_i>;
extern template class ulvane::scattering::material::abc_mdb_crystal_material_h<ulvane::scattering::material_t,
                                                                               ulvane::core::parameter_t>;
extern template class ulvane::core::member_handler_h<
    ulvane::scattering::material::abc_mdb_crystal_material_h<ulvane::scattering::material_t,
                                                             ulvane::core::functor_t<double>>,
    ulvane::scattering::material::abc_homogeneous_material_h<true>, ulvane::scattering::material::abc_material_i>;
extern template class ulvane::scattering::material::abc_mdb_crystal_material_h<ulvane::scattering::material_t,
                                                                               ulvane::core::functor_t<double>>;
extern template class ulvane::scattering::material::mdb_crystal_material_h<ulvane::scattering::material_t>;
