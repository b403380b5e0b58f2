#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/material/crystal_material_h.h"
#include "ulvane/scattering/material/generic_material_h.h"
#include "ulvane/scattering/material/mdb_amorphous_keyed_material_h.h"
#include "ulvane/scattering/material/mdb_amorphous_material_h.h"
#include "ulvane/scattering/material/mdb_crystal_material_h.h"

namespace ulvane::scattering::material {

// What tells the graded classes apart besides their family.
struct gradient_layout_t {
    // A by-formula or by-mid family: its own setting comes first in the tail of the record, the
    // record is found again after a load, and the slice count is among the material's settings, so
    // that changing it moves the slices at once.
    bool keyed = false;
    // The tail begins with the position variable, whose stored flag a load keeps (the graded
    // amorphous material); otherwise the variable ends the tail and loads hidden.
    bool variable_first = false;
};

// A material that changes with depth: its family's members are real functors of a hidden position
// variable of its own, and it is cut into n slices (an int setting, shared by copies), slice i of n
// sitting at i / (n − 1): 0 for the first, 1 for the last. The material itself is slice 0. With
// fewer than two slices there is only the position 0, and a slice count below 1 has no slice.
// Every copy (`clone`, `make_slice`) gets a new position variable, put in place of the old one in
// its functors and its unit cell, so that copies can be evaluated at different positions at once;
// one material must not be evaluated by two threads at once. The position is computed again by
// every copy and state change; the family's operations that read through `update` write it into
// the variable first (gradient_material_updating_h).
template <class Family, gradient_layout_t Layout>
class gradient_material_h : public core::member_visits_h<gradient_material_h<Family, Layout>, Family> {
    using base_type = core::member_visits_h<gradient_material_h<Family, Layout>, Family>;

public:
    using typename Family::entity_interface_type;

    // The registry's default instance: slice 0 at position 0, a default variable hidden as every
    // position variable is (so that a load, which hides it, gives the same material), the rest left
    // to `load`.
    gradient_material_h() { m_position_variable.set_visible(false); }
    // Slice 0 of a material whose family members, built by the caller over `position`, follow.
    template <class... FamilyMembers>
    gradient_material_h(core::variable_t position, core::setting_t slices, FamilyMembers&&... members)
        : base_type(std::forward<FamilyMembers>(members)...),
          m_position_variable(std::move(position)),
          m_slices(std::move(slices)) {
        m_position_variable.set_visible(false);
        place(0);
    }
    // The family's copy with every functor and the cell cloned, a new hidden position variable in
    // them, the same slice index and its position written.
    gradient_material_h(const gradient_material_h& other);
    ~gradient_material_h() override;

    gradient_material_h* clone() const override;
    // The int value of the slice-count setting.
    int count_slices() const override;
    // A copy placed at slice `index`; "Index is out of range" unless index < count_slices().
    std::unique_ptr<abc_material_i> make_slice(std::size_t index) const override;
    // One copy, and a slice standing on it for each index (graded_slice_h).
    void visit_slices(material_visitor_t visitor) const override;
    // The family's reaction, then the position from the current slice count.
    void on_state_changed() override;
    // The family's record under the version of its base (for a keyed family: its base's, then its
    // setting), then the slice count, the slice index (u64) and the position (f64), with the
    // position variable first or last.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    // The same; the position is not written into the variable.
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

protected:
    void write_position() const;

private:
    template <class G>
    friend class graded_slice_h;

    // At slice `index` of the present slice count.
    void place(std::size_t index);
    void place(std::size_t index, double position);

    core::variable_t m_position_variable;
    core::setting_t m_slices;
    std::size_t m_slice_index = 0;
    double m_position = 0.0;

public:
    // The position variable, new in every copy and first or last in the record, is not listed. The
    // settings visit, after the family's, has the slice count of a keyed family.
    using self = gradient_material_h;
    using members = core::member_list<core::member<&self::m_slices, core::copy_rule::share,
                                                   Layout.keyed ? core::visit_rule::always : core::visit_rule::none>,
                                      core::member<&self::m_slice_index>, core::member<&self::m_position>>;
};

// The graded material of a family that reads its members through `update`: each read sees the
// slice's position.
template <class Family, gradient_layout_t Layout>
class gradient_material_updating_h : public gradient_material_h<Family, Layout> {
public:
    using gradient_material_h<Family, Layout>::gradient_material_h;

    gradient_material_updating_h* clone() const override;

protected:
    // Writes the position into the variable.
    void update() const override;
};

// The layouts of the nine classes.
inline constexpr gradient_layout_t plain_gradient{};
inline constexpr gradient_layout_t amorphous_gradient{.variable_first = true};
inline constexpr gradient_layout_t keyed_gradient{.keyed = true};

template <class M>
using gradient_amorphous_material_h =
    gradient_material_updating_h<abc_amorphous_material_h<M, core::functor_t<double>>, amorphous_gradient>;
template <class M>
using gradient_generic_material_h =
    gradient_material_updating_h<abc_generic_material_h<M, core::functor_t<double>>, plain_gradient>;
template <class M>
using gradient_crystal_material_h =
    gradient_material_updating_h<abc_crystal_material_h<M, core::functor_t<double>>, plain_gradient>;
// Its family reads no member through `update`: the position is written by each copy and state
// change only.
template <class M>
using gradient_mdb_crystal_material_h =
    gradient_material_h<abc_mdb_crystal_material_h<M, core::functor_t<double>>, plain_gradient>;
template <class M>
using gradient_mdb_amorphous_material_h =
    gradient_material_updating_h<abc_mdb_amorphous_explicit_density_material_h<M, core::functor_t<double>>,
                                 plain_gradient>;
template <class M>
using gradient_mdb_amorphous_by_formula_density_material_h = gradient_material_updating_h<
    mdb_amorphous_by_formula_h<abc_mdb_amorphous_explicit_density_material_h<M, core::functor_t<double>>,
                               formula_variant::density>,
    keyed_gradient>;
template <class M>
using gradient_mdb_amorphous_by_formula_sld_material_h = gradient_material_updating_h<
    mdb_amorphous_by_formula_h<abc_mdb_amorphous_explicit_density_material_h<M, core::functor_t<double>>,
                               formula_variant::sld>,
    keyed_gradient>;
template <class M>
using gradient_mdb_amorphous_by_mid_density_material_h = gradient_material_updating_h<
    mdb_amorphous_by_mid_h<abc_mdb_amorphous_explicit_density_material_h<M, core::functor_t<double>>>, keyed_gradient>;
template <class M>
using gradient_mdb_amorphous_by_mid_sld_material_h = gradient_material_updating_h<
    mdb_amorphous_by_mid_h<abc_mdb_amorphous_record_density_material_h<M, core::functor_t<double>>>, keyed_gradient>;

}  // namespace ulvane::scattering::material
