/*
 * Cuts a material whose members are functors of one position variable into slices. Placing a
 * material at a slice stores its index and position and writes the position into the variable,
 * after which the family's own queries evaluate there. make_slice returns an independent placed
 * copy; visit_slices lends one copy to light slices that place it again before each read. The
 * updating variant also rewrites the variable before the family reads a member. Copies must have a
 * variable of their own, or placing one would move the other.
 */
#include "ulvane/scattering/material/gradient_material_h.h"

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/scattering/material/graded_slice_h.h"

namespace ulvane::scattering::material {

namespace sz = core::serialization;

namespace {

// Slice i of n at i / (n − 1), n − 1 taken in 64 bits; with fewer than two slices the one place is 0.
double slice_position(int slices, std::size_t index) {
    if (slices <= 1) return 0.0;
    // With 5 slices, index 3 gives 3 / 4 = 0.75; the first slice lies at 0 and the last at 1.
    return static_cast<double>(index) / static_cast<double>(static_cast<std::int64_t>(slices) - 1);
}

}  // namespace

template <class Family, gradient_layout_t Layout>
gradient_material_h<Family, Layout>::gradient_material_h(const gradient_material_h& other) : base_type(other) {
    core::copy_members(*this, other);
    m_position_variable.set_visible(false);
    // The copied functors may still refer to the source's variable, so they are switched to this
    // object's own. This has to follow copy_members, which brings in the functors to switch.
    this->replace_variable(other.m_position_variable, m_position_variable);
    // Writes the position into the new variable, computed afresh from the index and the slice
    // count.
    place(m_slice_index);
}

template <class Family, gradient_layout_t Layout>
gradient_material_h<Family, Layout>::~gradient_material_h() = default;

template <class Family, gradient_layout_t Layout>
gradient_material_h<Family, Layout>* gradient_material_h<Family, Layout>::clone() const {
    return new gradient_material_h(*this);
}

template <class Family, gradient_layout_t Layout>
int gradient_material_h<Family, Layout>::count_slices() const {
    return m_slices.get_int_value();
}

template <class Family, gradient_layout_t Layout>
std::unique_ptr<abc_material_i> gradient_material_h<Family, Layout>::make_slice(std::size_t index) const {
    const int slices = count_slices();
    // The sign is checked before the cast, because a negative count would turn into a huge
    // unsigned one and let any index through.
    if (slices <= 0 || index >= static_cast<std::size_t>(slices)) throw_slice_index_out_of_range();
    std::unique_ptr<gradient_material_h> slice(clone());
    slice->place(index);
    return slice;
}

template <class Family, gradient_layout_t Layout>
void gradient_material_h<Family, Layout>::visit_slices(material_visitor_t visitor) const {
    const int slices = count_slices();
    if (slices <= 0) return;
    // One clone serves the whole visit, so the members are copied once and this material's own
    // variable is not moved. Each slice keeps the position computed here, even if the slice count
    // changes later.
    const material_t shared = material_t::make_from_handler(std::unique_ptr<gradient_material_h>(clone()));
    for (std::size_t i = 0; i < static_cast<std::size_t>(slices); ++i)
        visitor(std::make_unique<graded_slice_h<gradient_material_h>>(shared, i, slice_position(slices, i)));
}

template <class Family, gradient_layout_t Layout>
void gradient_material_h<Family, Layout>::on_state_changed() {
    Family::on_state_changed();
    // The slice count may have changed, and the position depends on it: index 2 lies at 0.5 among
    // 5 slices but at 0.25 among 9.
    place(m_slice_index);
}

template <class Family, gradient_layout_t Layout>
void gradient_material_h<Family, Layout>::save(sz::output_archive_t& ar, std::uint32_t version) const {
    if constexpr (Layout.keyed)
        Family::save(ar, version);
    else
        sz::save_base_part<Family>(ar, *this);
    // The layout decides whether the variable comes before or after the members; load makes the
    // same choice, and the two must agree for a record to be read back.
    if constexpr (Layout.variable_first) sz::save_variable_t(ar, m_position_variable);
    sz::save_members(ar, *this);
    if constexpr (!Layout.variable_first) sz::save_variable_t(ar, m_position_variable);
}

template <class Family, gradient_layout_t Layout>
void gradient_material_h<Family, Layout>::load(sz::input_archive_t& ar, std::uint32_t) {
    // A keyed family loads only its fields at this point; its refresh waits until the members and
    // the variable have been read too.
    if constexpr (Layout.keyed)
        this->load_fields(ar);
    else
        sz::load_base_part<Family>(ar, *this);
    if constexpr (Layout.variable_first) sz::load_variable_t(ar, m_position_variable);
    sz::load_members(ar, *this);
    if constexpr (!Layout.variable_first) {
        sz::load_variable_t(ar, m_position_variable);
        m_position_variable.set_visible(false);
    }
    if constexpr (Layout.keyed) this->refresh_loaded_record();
}

template <class Family, gradient_layout_t Layout>
void gradient_material_h<Family, Layout>::write_position() const {
    m_position_variable.set_value(m_position);
}

template <class Family, gradient_layout_t Layout>
void gradient_material_h<Family, Layout>::place(std::size_t index) {
    place(index, slice_position(count_slices(), index));
}

// Takes the position as given and does not derive it from the count, which lets a graded_slice_h
// restore the place it was cut at.
template <class Family, gradient_layout_t Layout>
void gradient_material_h<Family, Layout>::place(std::size_t index, double position) {
    m_slice_index = index;
    m_position = position;
    write_position();
}

// Overridden so that copies, including those made for slices, keep the update below; the inherited
// clone would build a plain gradient_material_h.
template <class Family, gradient_layout_t Layout>
gradient_material_updating_h<Family, Layout>* gradient_material_updating_h<Family, Layout>::clone() const {
    return new gradient_material_updating_h(*this);
}

template <class Family, gradient_layout_t Layout>
void gradient_material_updating_h<Family, Layout>::update() const {
    this->write_position();
}

using real_t = core::functor_t<double>;
using explicit_density_h = abc_mdb_amorphous_explicit_density_material_h<material_t, real_t>;
using record_density_h = abc_mdb_amorphous_record_density_material_h<material_t, real_t>;

// The layout comes first because a family's template arguments contain commas, which the
// preprocessor takes as argument separators; the variadic tail joins them again. The database
// crystal is instantiated by hand after the list, as it gets no updating variant.
#define ULVANE_GRADIENT_MATERIAL(layout, ...)                \
    template class gradient_material_h<__VA_ARGS__, layout>; \
    template class gradient_material_updating_h<__VA_ARGS__, layout>;
ULVANE_GRADIENT_MATERIAL(amorphous_gradient, abc_amorphous_material_h<material_t, real_t>)
ULVANE_GRADIENT_MATERIAL(plain_gradient, abc_generic_material_h<material_t, real_t>)
ULVANE_GRADIENT_MATERIAL(plain_gradient, abc_crystal_material_h<material_t, real_t>)
ULVANE_GRADIENT_MATERIAL(plain_gradient, explicit_density_h)
ULVANE_GRADIENT_MATERIAL(keyed_gradient, mdb_amorphous_by_formula_h<explicit_density_h, formula_variant::density>)
ULVANE_GRADIENT_MATERIAL(keyed_gradient, mdb_amorphous_by_formula_h<explicit_density_h, formula_variant::sld>)
ULVANE_GRADIENT_MATERIAL(keyed_gradient, mdb_amorphous_by_mid_h<explicit_density_h>)
ULVANE_GRADIENT_MATERIAL(keyed_gradient, mdb_amorphous_by_mid_h<record_density_h>)
#undef ULVANE_GRADIENT_MATERIAL
template class gradient_material_h<abc_mdb_crystal_material_h<material_t, real_t>, plain_gradient>;

}  // namespace ulvane::scattering::material
